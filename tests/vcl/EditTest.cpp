/*
 * Checks what a numbers-only edit box accepts from keys, from the clipboard and from the program,
 * and that input methods can be turned off. The numbers-only tests start from "10" with the caret
 * behind it, so accepted keys and pastes are appended and refused ones leave the text as it was.
 */
#include "vcl/Edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodQueryEvent>
#include <QTest>

#include "tests/support/NamedRow.h"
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

using test_support::PrintTo;

struct TypedCase {
    const char* name;
    const char* typed;
    UnicodeString expected;
};

class EditNumbersOnlyTyping : public testing::TestWithParam<TypedCase> {};

struct PastedCase {
    const char* name;
    QString pasted;
    UnicodeString expected;
};

class EditNumbersOnlyPaste : public testing::TestWithParam<PastedCase> {};

}  // namespace

TEST_P(EditNumbersOnlyTyping, KeepsTheDigits)
{
    NumbersOnlyEdit box;
    // Each key is judged by itself: of "1a0-0.4 7" the keys 1, 0, 0, 4 and 7 get in, giving
    // "1010047".
    QTest::keyClicks(&box.edit, QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(box.edit.Text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EditNumbersOnlyTyping,
    testing::Values(TypedCase{"Digits", "10047", u"1010047"}, TypedCase{"DigitsAmongOthers", "1a0-0.4 7", u"1010047"},
        TypedCase{"Letters", "abc", u"10"}, TypedCase{"Signs", "+-*/", u"10"}),
    test_support::RowName);

TEST_P(EditNumbersOnlyPaste, WithAnythingButDigitsIsRefusedWhole)
{
    NumbersOnlyEdit box;
    QApplication::clipboard()->setText(GetParam().pasted);
    box.edit.paste();
    EXPECT_EQ(box.edit.Text(), GetParam().expected);
}

// One wrong character refuses the whole paste, so "100-47" does not become 10047. Full-width
// digits count as wrong too.
INSTANTIATE_TEST_SUITE_P(Table, EditNumbersOnlyPaste,
    testing::Values(PastedCase{"Digits", QStringLiteral("10047"), u"1010047"},
        PastedCase{"DigitsWithAHyphen", QStringLiteral("100-47"), u"10"},
        PastedCase{"FullWidthDigits", QStringLiteral("１２"), u"10"},
        PastedCase{"LeadingBlank", QStringLiteral(" 47"), u"10"}),
    test_support::RowName);

TEST(Edit, TakesMoreThanQtsDefaultLimitStillDigitsOnly)
{
    NumbersOnlyEdit box;
    // QLineEdit holds 32767 characters by default, so this many sevens would be cut short if that
    // limit still applied.
    const QString digits(100000, u'7');
    QApplication::clipboard()->setText(digits);
    box.edit.paste();
    QTest::keyClicks(&box.edit, QStringLiteral("8x"));
    EXPECT_EQ(box.edit.Text(), u"10" + vcl::ToUnicodeString(digits) + u"8");
}

TEST(Edit, TextSetByTheProgramIsTakenAsItIs)
{
    NumbersOnlyEdit box;
    // The blanks, among them the ideographic space U+3000, must survive here although a pasted
    // blank is refused.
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
    // Input methods are on at first, so the change below comes from SetImeMode.
    EXPECT_TRUE(InputMethodEnabled(edit));
    edit.SetImeMode(imDisable);
    EXPECT_FALSE(InputMethodEnabled(edit));
}
