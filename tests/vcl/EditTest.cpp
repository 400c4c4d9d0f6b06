#include "vcl/Edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodQueryEvent>
#include <QTest>

#include "vcl/QtText.h"

namespace {

struct NumbersOnlyEdit {
    NumbersOnlyEdit()
    {
        edit.SetNumbersOnly(true);
        edit.SetText(u"10");
        edit.end(false);
    }
    TEdit edit{nullptr};
};

}  // namespace

TEST(Edit, NumbersOnlyTypingKeepsTheDigits)
{
    const struct {
        const char* typed;
        UnicodeString expected;
    } cases[] = {
        {"10047", u"1010047"},
        {"1a0-0.4 7", u"1010047"},
        {"abc", u"10"},
        {"+-*/", u"10"},
    };
    for (const auto& c : cases) {
        NumbersOnlyEdit box;
        QTest::keyClicks(&box.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(box.edit.Text(), c.expected) << c.typed;
    }
}

TEST(Edit, NumbersOnlyPasteWithAnythingButDigitsIsRefusedWhole)
{
    const struct {
        QString pasted;
        UnicodeString expected;
    } cases[] = {
        {QStringLiteral("10047"), u"1010047"},
        {QStringLiteral("100-47"), u"10"},
        {QStringLiteral("１２"), u"10"},
        {QStringLiteral(" 47"), u"10"},
    };
    for (const auto& c : cases) {
        NumbersOnlyEdit box;
        QApplication::clipboard()->setText(c.pasted);
        box.edit.paste();
        EXPECT_EQ(box.edit.Text(), c.expected) << c.pasted.toStdString();
    }
}

TEST(Edit, TakesMoreThanQtsDefaultLimitStillDigitsOnly)
{
    NumbersOnlyEdit box;
    const QString digits(100000, u'7');
    QApplication::clipboard()->setText(digits);
    box.edit.paste();
    QTest::keyClicks(&box.edit, QStringLiteral("8x"));
    EXPECT_EQ(box.edit.Text(), u"10" + vcl::ToUnicodeString(digits) + u"8");
}

TEST(Edit, TextSetByTheProgramIsTakenAsItIs)
{
    NumbersOnlyEdit box;
    box.edit.SetText(u"  1010047 \u3000");
    EXPECT_EQ(box.edit.Text(), u"  1010047 \u3000");
}

namespace {

// Whether an input method may compose text in a widget, asked as input methods ask it.
bool InputMethodEnabled(QWidget& widget)
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(&widget, &query);
    return query.value(Qt::ImEnabled).toBool();
}

}  // namespace

TEST(Edit, ImeDisableTurnsTheInputMethodOff)
{
    TEdit edit(nullptr);
    EXPECT_TRUE(InputMethodEnabled(edit));
    edit.SetImeMode(imDisable);
    EXPECT_FALSE(InputMethodEnabled(edit));
}
