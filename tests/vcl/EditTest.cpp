/*
 * Checks that a numbers-only box filters what is typed and nothing else. The tests start from a
 * box holding "10" with the caret at its end, so what gets through is seen appended to "10". Text
 * comes in as key presses, from the clipboard, by a drop, from an input method and from the
 * program, and only the key presses lose characters. The last test asks the box whether input
 * methods may compose in it.
 */
#include "vcl/Edit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "vcl/QtText.h"

namespace {

struct NumbersOnlyEdit {
    NumbersOnlyEdit()
    {
        edit.SetNumbersOnly(true);
        edit.SetText(u"10");
        // Moves the caret to the end without selecting; a selection would let the new text replace
        // "10".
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
    // One key for each character, as a keyboard types them.
    for (const QChar c : QString::fromUtf8(GetParam().typed)) {
        // The key code is unknown, so the character the event carries is all the filter can go by.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&box.edit, &press);
    }
    EXPECT_EQ(box.edit.Text(), GetParam().expected);
}

// For "1a0-0.4 7" the digits 1, 0, 0, 4, 7 remain and "10" becomes "1010047". Full-width digits
// are dropped too: only 0 to 9 count as digits here.
INSTANTIATE_TEST_SUITE_P(Table, EditNumbersOnlyTyping,
    testing::Values(TypedCase{"Digits", "10047", u"1010047"}, TypedCase{"DigitsAmongOthers", "1a0-0.4 7", u"1010047"},
        TypedCase{"Letters", "abc", u"10"}, TypedCase{"Signs", "+-*/", u"10"},
        TypedCase{"FullWidthDigitsAndBlanks", "１２ \u3000", u"10"}),
    test_support::RowName);

// Only typing is filtered: what is pasted, dropped or committed by an input method arrives whole.
TEST_P(EditNumbersOnlyPaste, ArrivesAsItIs)
{
    NumbersOnlyEdit box;
    QApplication::clipboard()->setText(GetParam().pasted);
    box.edit.paste();
    EXPECT_EQ(box.edit.Text(), GetParam().expected);
}

TEST_P(EditNumbersOnlyPaste, DroppedArrivesAsItIs)
{
    NumbersOnlyEdit box;
    box.edit.resize(200, 30);
    // The drag and drop events keep only a pointer to this, so it has to outlive both.
    QMimeData dragged;
    dragged.setText(GetParam().pasted);
    // At the right end of the box, after the text it holds.
    const QPointF at(195, 15);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box.edit, &enter);
    // The drop follows only an accepted enter, as in a real drag.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box.edit, &drop);
    EXPECT_EQ(box.edit.Text(), GetParam().expected);
}

TEST_P(EditNumbersOnlyPaste, CommittedByAnInputMethodArrivesAsItIs)
{
    NumbersOnlyEdit box;
    QInputMethodEvent commit;
    // Committed text comes in an event of its own, not as key presses, and so passes the typing
    // filter by.
    commit.setCommitString(GetParam().pasted);
    QCoreApplication::sendEvent(&box.edit, &commit);
    EXPECT_EQ(box.edit.Text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EditNumbersOnlyPaste,
    testing::Values(PastedCase{"Digits", QStringLiteral("10047"), u"1010047"},
        PastedCase{"DigitsWithAHyphenAndBlanks", QStringLiteral("  100-47 "), u"10  100-47 "},
        PastedCase{"FullWidthDigits", QStringLiteral("１２"), u"10１２"},
        PastedCase{"Letters", QStringLiteral("abc"), u"10abc"}),
    test_support::RowName);

TEST(Edit, TakesMoreThanQtsDefaultLimitStillDigitsOnly)
{
    NumbersOnlyEdit box;
    // Qt's line edit stops at 32767 characters by default, so 100000 would be cut short if that
    // limit still held.
    const QString digits(100000, u'7');
    QApplication::clipboard()->setText(digits);
    box.edit.paste();
    // At this length the filter must still work: "8" is added and "x" is dropped.
    QTest::keyClicks(&box.edit, QStringLiteral("8x"));
    EXPECT_EQ(box.edit.Text(), u"10" + vcl::ToUnicodeString(digits) + u"8");
}

TEST(Edit, TextSetByTheProgramIsTakenAsItIs)
{
    NumbersOnlyEdit box;
    // Replaces "10" altogether, and keeps blanks that typing could not have entered.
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
    // Asked before the change as well, so that the false below is known to come from imDisable.
    EXPECT_TRUE(InputMethodEnabled(edit));
    edit.SetImeMode(imDisable);
    EXPECT_FALSE(InputMethodEnabled(edit));
}
