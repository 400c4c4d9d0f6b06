/*
 * Clicks buttons on a form whose click handler notes the sender and can then be made to throw. One
 * table sends a single key to the focused button and compares the noted senders with what that key
 * should cause. The other lets the handler throw, reads the error report this brings up, then
 * clicks a second button to see that the form still works. Both buttons share one handler, so the
 * sender alone tells them apart.
 */
#include "vcl/Button.h"

#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

#include "rtl/Exceptions.h"
#include "tests/support/NamedRow.h"
#include "tests/vcl/ErrorReport.h"
#include "vcl/Form.h"

namespace {

class ClickForm : public TForm {
public:
    ClickForm()
    {
        button->SetOnClick(this, &ClickForm::Clicked);
        other->SetOnClick(this, &ClickForm::Clicked);
    }

    void Clicked(TObject* Sender)
    {
        senders.push_back(Sender);
        // The sender is noted before this, so a click whose handler throws still appears in
        // senders.
        if (fail)
            fail();
    }

    TButton* button = new TButton(this);
    TButton* other = new TButton(this);
    std::vector<TObject*> senders;
    // Empty means that the handler returns normally.
    std::function<void()> fail;
};

using test_support::PrintTo;

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool clicks;
};

class ButtonKey : public testing::TestWithParam<KeyCase> {};

struct EscapeCase {
    const char* name;
    void (*fail)();
    QString message;
};

class ButtonEscape : public testing::TestWithParam<EscapeCase> {};

}  // namespace

TEST_P(ButtonKey, OnTheFocusedButton)
{
    const KeyCase& c = GetParam();
    ClickForm form;
    form.show();
    // A widget gets the keyboard focus only in an active window, so setFocus has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.button->setFocus();
    QTest::keyClick(form.button, c.key, c.modifiers);
    const std::vector<TObject*> expected = c.clicks ? std::vector<TObject*>{form.button} : std::vector<TObject*>{};
    EXPECT_EQ(form.senders, expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ButtonKey,
    testing::Values(KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, true},
        KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, true},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true},
        KeyCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, false},
        KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, false}, KeyCase{"Letter", Qt::Key_A, Qt::NoModifier, false}),
    test_support::RowName);

TEST_P(ButtonEscape, WhatEscapesAClickIsReportedAndTheNextClickRuns)
{
    ClickForm form;
    form.fail = GetParam().fail;
    form.show();
    const auto report = ReportShownBy([&form] { form.button->click(); });
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text, GetParam().message);
    EXPECT_EQ(report->title, DefaultTitle());
    EXPECT_EQ(report->icon, QMessageBox::Critical);
    EXPECT_EQ(report->buttons, QMessageBox::Ok);
    EXPECT_TRUE(report->modal);

    form.fail = nullptr;
    // With fail cleared nothing is thrown, so no box may come up; senders then holds both clicks
    // in order.
    EXPECT_FALSE(ReportShownBy([&form] { form.other->click(); }));
    EXPECT_EQ(form.senders, (std::vector<TObject*>{form.button, form.other}));
}

INSTANTIATE_TEST_SUITE_P(Errors, ButtonEscape,
    testing::Values(EscapeCase{"ProgramError", [] { throw Exception(u"要素 \"string\" がありません"); },
                        QStringLiteral("要素 \"string\" がありません")},
        EscapeCase{"LibraryError", [] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")}),
    test_support::RowName);
