/*
 * Checks a memo as a screen reader meets it, through Qt's accessibility interfaces. Each test
 * shows a focused memo in a form, then reads, selects, edits or measures text through the
 * interface and compares the result with the memo's own state. Offsets count a line break as one
 * character, while the memo's Text gives it as CR LF, so the two differ after the first line.
 * Character boxes and points are in screen coordinates.
 */
#include "vcl/MemoAccessible.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "vcl/Form.h"
#include "vcl/Memo.h"

namespace {

// A memo shown with the focus, and its accessible interface as assistive technologies get it.
struct AccessibleMemo {
    explicit AccessibleMemo(const UnicodeString& text)
    {
        memo->setGeometry(0, 0, 300, 200);
        memo->SetText(text);
        form.show();
        // The memo can take the focus only once the window is active, and the state test needs it
        // focused.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        memo->setFocus();
    }
    QAccessibleTextInterface& Text() const { return *accessible->textInterface(); }
    QAccessibleEditableTextInterface& Editable() const { return *accessible->editableTextInterface(); }

    // The order of these members matters: the memo needs its form, and the interface is asked of
    // the memo. Qt keeps the interface in its own cache, so it is not deleted here.
    TForm form;
    TMemo* memo = new TMemo(&form);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
};

TEST(MemoAccessible, IsAnEditableMultiLineTextWithTheFocus)
{
    const AccessibleMemo shown(u"");
    // Makes sure the memo's own interface answers, not a general one Qt would give for its base
    // class.
    ASSERT_NE(dynamic_cast<TMemoAccessible*>(shown.accessible), nullptr);
    EXPECT_EQ(shown.accessible->role(), QAccessible::EditableText);
    const QAccessible::State state = shown.accessible->state();
    EXPECT_TRUE(state.multiLine);
    EXPECT_TRUE(state.editable);
    EXPECT_TRUE(state.focusable);
    EXPECT_TRUE(state.focused);
    EXPECT_TRUE(state.selectableText);
    EXPECT_FALSE(state.readOnly);
    shown.memo->setAccessibleName(QStringLiteral(u"結果"));
    EXPECT_EQ(shown.accessible->text(QAccessible::Name), QStringLiteral(u"結果"));
}

TEST(MemoAccessible, ReadsTheTextWithItsLinesEndedByLf)
{
    const AccessibleMemo shown(u"ab cd\r\nef\r\n");
    // Five characters, a break, two characters and a break: 5 + 1 + 2 + 1 = 9, though the text set
    // has 11.
    EXPECT_EQ(shown.Text().characterCount(), 9);
    EXPECT_EQ(shown.Text().text(0, 9), QStringLiteral("ab cd\nef\n"));
    EXPECT_EQ(shown.Text().text(3, 8), QStringLiteral("cd\nef"));
    // An end of -1 stands for the end of the text, here 9.
    EXPECT_EQ(shown.Text().text(6, -1), QStringLiteral("ef\n"));
}

using test_support::PrintTo;

// Chooses which of the interface's three calls a row makes: the unit before the offset, around it
// or after it.
enum class Where { Before, At, After };

// One question to the interface and its answer: the unit's text and its range, the end not
// included. A unit that does not exist is an empty text with -1 for both ends.
struct UnitCase {
    const char* name;
    int offset;
    QAccessible::TextBoundaryType boundary;
    Where where;
    QString unit;
    int start;
    int end;
};

class MemoAccessibleUnits : public testing::TestWithParam<UnitCase> {};

// The units of "one two\nthree four\n\nlast", found as Qt's own text controls find them.
TEST_P(MemoAccessibleUnits, AreFoundAroundTheOffset)
{
    const AccessibleMemo shown(u"one two\r\nthree four\r\n\r\nlast");
    const UnitCase& row = GetParam();
    // No row expects -2, so a call that leaves start or end unset fails even where -1 is the right
    // answer.
    int start = -2;
    int end = -2;
    QString unit;
    if (row.where == Where::Before)
        unit = shown.Text().textBeforeOffset(row.offset, row.boundary, &start, &end);
    else if (row.where == Where::At)
        unit = shown.Text().textAtOffset(row.offset, row.boundary, &start, &end);
    else
        unit = shown.Text().textAfterOffset(row.offset, row.boundary, &start, &end);
    EXPECT_EQ(unit, row.unit);
    EXPECT_EQ(start, row.start);
    EXPECT_EQ(end, row.end);
}

// The lines start at 0, 8, 19 and 20, and the text ends at 24. A line includes its break, so the
// second is 8 to 19 and the empty one is 19 to 20. A word leaves out the blank after it, and an
// offset on a blank or a break belongs to the word before. The offset -1 stands for the end of the
// text.
INSTANTIATE_TEST_SUITE_P(Table, MemoAccessibleUnits,
    testing::Values(UnitCase{"CharAt", 1, QAccessible::CharBoundary, Where::At, "n", 1, 2},
        UnitCase{"CharAtTheLineBreak", 7, QAccessible::CharBoundary, Where::At, "\n", 7, 8},
        UnitCase{"CharAtTheEndIsNone", 24, QAccessible::CharBoundary, Where::At, "", -1, -1},
        UnitCase{"CharBefore", 8, QAccessible::CharBoundary, Where::Before, "\n", 7, 8},
        UnitCase{"CharAfter", 8, QAccessible::CharBoundary, Where::After, "h", 9, 10},
        UnitCase{"WordAt", 5, QAccessible::WordBoundary, Where::At, "two", 4, 7},
        UnitCase{"WordAtItsStart", 4, QAccessible::WordBoundary, Where::At, "two", 4, 7},
        UnitCase{"WordBeforeOnTheLineAbove", 8, QAccessible::WordBoundary, Where::Before, "two", 4, 7},
        UnitCase{"WordAfterPassesTheBlank", 9, QAccessible::WordBoundary, Where::After, "four", 14, 18},
        UnitCase{"WordAtABlankIsTheWordBefore", 3, QAccessible::WordBoundary, Where::At, "one", 0, 3},
        UnitCase{"WordAtTheLineBreakIsTheWordBefore", 7, QAccessible::WordBoundary, Where::At, "two", 4, 7},
        UnitCase{"WordAtAnEmptyLineIsTheWordBefore", 19, QAccessible::WordBoundary, Where::At, "four", 14, 18},
        UnitCase{"WordAfterAnEmptyLine", 19, QAccessible::WordBoundary, Where::After, "last", 20, 24},
        UnitCase{"WordBeforeTheFirstIsNone", 2, QAccessible::WordBoundary, Where::Before, "", -1, -1},
        UnitCase{"WordAfterTheLastIsNone", 22, QAccessible::WordBoundary, Where::After, "", -1, -1},
        UnitCase{"LineAt", 10, QAccessible::LineBoundary, Where::At, "three four\n", 8, 19},
        UnitCase{"LineAtItsStart", 8, QAccessible::LineBoundary, Where::At, "three four\n", 8, 19},
        UnitCase{"LineBefore", 10, QAccessible::LineBoundary, Where::Before, "one two\n", 0, 8},
        UnitCase{"LineBeforeTheFirstIsNone", 3, QAccessible::LineBoundary, Where::Before, "", -1, -1},
        UnitCase{"LineAfterIsTheEmptyOne", 10, QAccessible::LineBoundary, Where::After, "\n", 19, 20},
        UnitCase{"LastLineHasNoBreak", -1, QAccessible::LineBoundary, Where::At, "last", 20, 24},
        UnitCase{"LineAfterTheLastIsNone", 22, QAccessible::LineBoundary, Where::After, "", -1, -1},
        UnitCase{"ParagraphIsTheLine", 2, QAccessible::ParagraphBoundary, Where::At, "one two\n", 0, 8},
        UnitCase{
            "NoBoundaryIsTheWholeText", 5, QAccessible::NoBoundary, Where::At, "one two\nthree four\n\nlast", 0, 24}),
    test_support::RowName);

TEST(MemoAccessible, SetsTheCaretAndTheOneSelection)
{
    const AccessibleMemo shown(u"one two\r\nthree");
    QAccessibleTextInterface& text = shown.Text();
    // The break at 7 counts once, so 9 is the place between "t" and "h" of "three".
    text.setCursorPosition(9);
    EXPECT_EQ(text.cursorPosition(), 9);
    EXPECT_EQ(shown.memo->Editor().Caret(), 9);
    EXPECT_EQ(text.selectionCount(), 0);

    // Covers 4 to 10, that is "two", the break and "th". The caret goes to the end of the range,
    // as the checks below show.
    text.setSelection(0, 4, 10);
    EXPECT_EQ(shown.memo->SelectedText(), QStringLiteral("two\nth"));
    int start = 0;
    int end = 0;
    text.selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(4, 10));
    EXPECT_EQ(text.cursorPosition(), 10);
    EXPECT_EQ(text.selectionCount(), 1);

    // Replaces the selection instead of adding a second one.
    text.addSelection(0, 3);
    EXPECT_EQ(shown.memo->SelectedText(), QStringLiteral("one")) << "a memo keeps one selection";
    // Only the selection goes, not its text; the caret stays at 3, where the next key types.
    text.removeSelection(0);
    EXPECT_EQ(text.selectionCount(), 0);
    EXPECT_EQ(text.cursorPosition(), 3);
    QTest::keyClicks(shown.memo, QStringLiteral("!"));
    EXPECT_EQ(shown.memo->Text(), u"one! two\r\nthree") << "the keys go on from the caret set";
}

TEST(MemoAccessible, EditsAreStepsToUndo)
{
    const AccessibleMemo shown(u"one two");
    // The CR LF passed in becomes one break, so this adds two characters to the count, not three.
    shown.Editable().insertText(3, QStringLiteral(",\r\n"));
    EXPECT_EQ(shown.memo->Text(), u"one,\r\n two");
    shown.Editable().deleteText(0, 1);
    EXPECT_EQ(shown.memo->Text(), u"ne,\r\n two");
    // The text is now "ne,\n two", eight characters long, so 7 to the end is the "o" alone, and
    // "tw" with "ins" makes "twins".
    shown.Editable().replaceText(7, -1, QStringLiteral("ins"));
    EXPECT_EQ(shown.memo->Text(), u"ne,\r\n twins");
    shown.memo->Undo();
    EXPECT_EQ(shown.memo->Text(), u"ne,\r\n two");
    // Two more undos take back the deletion and then the insertion: each of the three edits is a
    // step of its own.
    shown.memo->Undo();
    shown.memo->Undo();
    EXPECT_EQ(shown.memo->Text(), u"one two");
}

// One edit made through the interface while the caret stands elsewhere in the text, or at the same
// place. Equal start and end make it a plain insertion, an empty text a plain deletion.
struct KeptCase {
    const char* name;
    int caret;  // in "hello", before the edit
    int start;
    int end;
    QString text;
    UnicodeString edited;
    int kept;  // the caret afterwards
};

class MemoAccessibleEditsKeepTheCaret : public testing::TestWithParam<KeptCase> {};

// An edit an assistive technology makes leaves the caret on the character it stood before, as in
// Qt's own text controls; one at the caret's own place puts it after the new text.
TEST_P(MemoAccessibleEditsKeepTheCaret, OnItsCharacter)
{
    const AccessibleMemo shown(u"hello");
    const KeptCase& row = GetParam();
    // An empty selection, which sets the caret and the anchor together.
    shown.memo->Select(row.caret, row.caret);
    shown.Editable().replaceText(row.start, row.end, row.text);
    EXPECT_EQ(shown.memo->Text(), row.edited);
    EXPECT_EQ(shown.Text().cursorPosition(), row.kept);
    // The anchor has to move along with the caret, or the edit would leave a selection behind.
    EXPECT_EQ(shown.memo->Editor().Anchor(), row.kept);
}

// An edit before the caret moves it by the change in length: 3 - 1 + 3 = 5 for "ZZZ" in place of
// "h". When the caret is inside the replaced range it goes to the start plus the new length: 1 + 1
// = 2 for "-".
INSTANTIATE_TEST_SUITE_P(Table, MemoAccessibleEditsKeepTheCaret,
    testing::Values(KeptCase{"InsertedBeforeTheCaretShiftsIt", 5, 0, 0, QStringLiteral("xy"), u"xyhello", 7},
        KeptCase{"InsertedAtTheCaretGoesBeforeIt", 2, 2, 2, QStringLiteral("Q"), u"heQllo", 3},
        KeptCase{"InsertedAfterTheCaretLeavesIt", 1, 4, 4, QStringLiteral("Q"), u"hellQo", 1},
        KeptCase{"ReplacedBeforeTheCaretShiftsIt", 3, 0, 1, QStringLiteral("ZZZ"), u"ZZZello", 5},
        KeptCase{"ReplacedAroundTheCaretPutsItAfter", 2, 1, 4, QStringLiteral("-"), u"h-o", 2},
        KeptCase{"DeletedBeforeTheCaretShiftsItBack", 4, 0, 2, QString(), u"llo", 2}),
    test_support::RowName);

// Where the memo draws a character is where a point finds it again.
TEST(MemoAccessible, CharacterBoxesAndPointsAgreeWithTheLayout)
{
    // The tab and the breaks have offsets too, thirteen in all, and the loop asks for a box with
    // some width for each.
    const AccessibleMemo shown(u"wide\tline\r\nii\r\n");
    const QAccessibleTextInterface& text = shown.Text();
    // The viewport is mapped to the screen because the boxes are given in screen coordinates.
    const QRect view(shown.memo->viewport()->mapToGlobal(QPoint(0, 0)), shown.memo->viewport()->size());
    for (int offset = 0; offset < text.characterCount(); ++offset) {
        const QRect box = text.characterRect(offset);
        EXPECT_TRUE(view.contains(box)) << offset;
        EXPECT_GT(box.width(), 0) << offset;
        // One pixel in from the left and halfway down is inside the box, close to the edge where
        // the character starts.
        EXPECT_EQ(text.offsetAtPoint(box.topLeft() + QPoint(1, box.height() / 2)), offset) << offset;
    }
    // QRect's right is the last column inside the box, so a strict comparison means that the two
    // boxes share no column.
    EXPECT_LT(text.characterRect(0).right(), text.characterRect(1).left());
    EXPECT_GT(text.characterRect(10).top(), text.characterRect(9).bottom()) << "the second line is below";
    // A point outside the viewport belongs to no character, not to the nearest one.
    EXPECT_EQ(text.offsetAtPoint(view.bottomRight() + QPoint(5, 5)), -1);
}

// Right-to-left letters too, though each stands to the left of the position after it.
TEST(MemoAccessible, CharacterBoxesOfHebrewHaveTheirWidths)
{
    // Offsets 0 to 3 are the Hebrew letters, and only they are compared for order below; the blank
    // and "ab" are checked just for width.
    const AccessibleMemo shown(u"\u05E9\u05DC\u05D5\u05DD ab");
    const QAccessibleTextInterface& text = shown.Text();
    for (int offset = 0; offset < text.characterCount(); ++offset)
        EXPECT_GT(text.characterRect(offset).width(), 0) << offset;
    // Each letter stands left of the one before it, without overlapping it.
    for (int offset = 1; offset < 4; ++offset)
        EXPECT_LE(text.characterRect(offset).right(), text.characterRect(offset - 1).left()) << offset;
}

// Qt's accessibility bridge unites the boxes of every offset of a range asked for: those outside
// the text, the negative ones among them, and those of lines out of view add nothing.
TEST(MemoAccessible, OffsetsOutsideTheTextOrTheViewHaveNoBox)
{
    UnicodeString lines;
    for (int i = 0; i < 200; ++i)
        lines += u"line\r\n";
    const AccessibleMemo shown(lines);
    const QAccessibleTextInterface& text = shown.Text();
    EXPECT_FALSE(text.characterRect(0).isNull());
    for (const int offset : {-1, -5, text.characterCount() + 1, 150 * 5})
        EXPECT_TRUE(text.characterRect(offset).isNull()) << offset;
    shown.memo->verticalScrollBar()->setValue(150);
    EXPECT_FALSE(text.characterRect(150 * 5).isNull());
    EXPECT_TRUE(text.characterRect(0).isNull());
}

TEST(MemoAccessible, ScrollsASubstringIntoView)
{
    UnicodeString lines;
    for (int i = 0; i < 200; ++i)
        lines += u"line\r\n";
    AccessibleMemo shown(lines);
    const int offset = 150 * 5;
    shown.Text().scrollToSubstring(offset, offset + 4);
    EXPECT_GT(shown.memo->verticalScrollBar()->value(), 0);
    // Taken in screen coordinates, to be compared with the character's box after the scrolling.
    const QRect view(shown.memo->viewport()->mapToGlobal(QPoint(0, 0)), shown.memo->viewport()->size());
    EXPECT_TRUE(view.contains(shown.Text().characterRect(offset)));
    EXPECT_EQ(shown.memo->Editor().Caret(), 0) << "the caret stays";
}

}  // namespace
