#include "vcl/Button.h"

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include "rtl/Exceptions.h"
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
        if (fail)
            fail();
    }

    TButton* button = new TButton(this);
    TButton* other = new TButton(this);
    std::vector<TObject*> senders;
    std::function<void()> fail;
};

}  // namespace

TEST(Button, KeysOnTheFocusedButton)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool clicks;
    } cases[] = {
        {"space", Qt::Key_Space, Qt::NoModifier, true},
        {"return", Qt::Key_Return, Qt::NoModifier, true},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"shift return", Qt::Key_Return, Qt::ShiftModifier, false},
        {"escape", Qt::Key_Escape, Qt::NoModifier, false},
        {"letter", Qt::Key_A, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        ClickForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.button->setFocus();
        QTest::keyClick(form.button, c.key, c.modifiers);
        const std::vector<TObject*> expected = c.clicks ? std::vector<TObject*>{form.button} : std::vector<TObject*>{};
        EXPECT_EQ(form.senders, expected) << c.name;
    }
}

TEST(Button, WhatEscapesAClickIsReportedAndTheNextClickRuns)
{
    const struct {
        const char* name;
        std::function<void()> fail;
        QString message;
    } cases[] = {
        {"program error", [] { throw Exception(u"要素 \"string\" がありません"); },
            QStringLiteral("要素 \"string\" がありません")},
        {"library error", [] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")},
    };
    for (const auto& c : cases) {
        ClickForm form;
        form.fail = c.fail;
        form.show();
        const auto report = ReportShownBy([&form] { form.button->click(); });
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(report->text, c.message) << c.name;
        EXPECT_EQ(report->title, DefaultTitle()) << c.name;
        EXPECT_EQ(report->icon, QMessageBox::Critical) << c.name;
        EXPECT_EQ(report->buttons, QMessageBox::Ok) << c.name;
        EXPECT_TRUE(report->modal) << c.name;

        form.fail = nullptr;
        EXPECT_FALSE(ReportShownBy([&form] { form.other->click(); })) << c.name;
        EXPECT_EQ(form.senders, (std::vector<TObject*>{form.button, form.other})) << c.name;
    }
}
