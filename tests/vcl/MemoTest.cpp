/*
 * Drives a TMemo through its Lines, its text setter and key, mouse and input method events, then
 * checks the text, caret, selection, scroll ranges and undo steps that result. Tests of keys,
 * mouse and scrolling put the memo in a shown form; tests of plain text use one without a parent.
 * Each row of a table gets a fresh memo, but the clipboard is shared by the process, so a test
 * that pastes fills it first. The view catches up with changed text in the event loop, hence the
 * calls to processEvents before some of the checks.
 */
#include "vcl/Memo.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

#include "rtl/Exceptions.h"
#include "tests/support/NamedRow.h"
#include "tests/vcl/ShownMemo.h"
#include "vcl/Form.h"
#include "vcl/LineLength.h"
#include "vcl/LineTooLong.h"

namespace {

// Reads through Count and Strings, so a comparison also covers the number of lines the memo
// reports; a memo without lines gives an empty vector.
std::vector<UnicodeString> LinesOf(TMemo& memo)
{
    std::vector<UnicodeString> lines;
    for (int i = 0; i < memo.Lines->Count(); ++i)
        lines.push_back(memo.Lines->Strings(i));
    return lines;
}

using test_support::PrintTo;

struct LinesCase {
    const char* name;
    // A plain function pointer, so the lambdas in the rows cannot capture and work on the memo
    // they are handed.
    void (*change)(TMemo&);
    std::vector<UnicodeString> lines;
    // Expected of both Lines->Text() and Text(). Breaks come back as CR LF whichever kind went in,
    // and the last line has one only if it was ended.
    UnicodeString text;
};

class MemoLines : public testing::TestWithParam<LinesCase> {};

TEST_P(MemoLines, FollowTheText)
{
    // Without a parent and never shown: the lines must be right with no window and no turn of the
    // event loop.
    TMemo memo(nullptr);
    GetParam().change(memo);
    EXPECT_EQ(LinesOf(memo), GetParam().lines);
    EXPECT_EQ(memo.Lines->Text(), GetParam().text);
    EXPECT_EQ(memo.Text(), GetParam().text);
}

// A break ends a line and does not open another, so "y\r\n" is one line, while an empty memo has
// none.
INSTANTIATE_TEST_SUITE_P(Table, MemoLines,
    testing::Values(LinesCase{"Empty", [](TMemo&) {}, {}, u""},
        LinesCase{"AddToEmpty", [](TMemo& m) { m.Lines->Add(u"Memo1"); }, {u"Memo1"}, u"Memo1\r\n"},
        LinesCase{"AddAfterTextWithoutBreak",
            [](TMemo& m) {
                // Text without a final break leaves its last line open. Add has to end that line
                // first, or the two would run together as "ab".
                m.SetText(u"a");
                m.Lines->Add(u"b");
            },
            {u"a", u"b"}, u"a\r\nb\r\n"},
        LinesCase{"AddAfterTextWithBreak",
            [](TMemo& m) {
                // Here the line is already ended, so Add puts in no extra break: adding "" makes
                // "a\r\n\r\n", two lines, and "c" becomes the third.
                m.SetText(u"a\r\n");
                m.Lines->Add(u"");
                m.Lines->Add(u"c");
            },
            {u"a", u"", u"c"}, u"a\r\n\r\nc\r\n"},
        LinesCase{"CrLfLfAndCrEndLines", [](TMemo& m) { m.SetText(u"<a>\r\n<b>\n<c>\r<d>"); },
            {u"<a>", u"<b>", u"<c>", u"<d>"}, u"<a>\r\n<b>\r\n<c>\r\n<d>"},
        LinesCase{"SetTextReplacesAddedLines",
            [](TMemo& m) {
                m.Lines->Add(u"x");
                m.SetText(u"y\r\n");
            },
            {u"y"}, u"y\r\n"},
        LinesCase{"ClearForgetsAddedLines",
            [](TMemo& m) {
                m.Lines->Add(u"x");
                m.Clear();
            },
            {}, u""},
        LinesCase{"TextKeptUnchanged", [](TMemo& m) { m.Lines->Add(u"\u00A0\t\u3000\U0001F600"); },
            {u"\u00A0\t\u3000\U0001F600"}, u"\u00A0\t\u3000\U0001F600\r\n"}),
    test_support::RowName);

TEST(Memo, StringsOutsideTheLinesFails)
{
    TMemo memo(nullptr);
    memo.Lines->Add(u"one");
    // One line leaves 0 as the only valid index, so 1 is the first past the end.
    EXPECT_THROW(memo.Lines->Strings(1), EListError);
    EXPECT_THROW(memo.Lines->Strings(-1), EListError);
}

struct LongLineCase {
    const char* name;
    // The test body passes in the line, at the longest length or one unit over, and the row
    // decides only where it goes.
    void (*change)(TMemo&, const UnicodeString& line);
    bool refused;  // the line is one unit longer than the longest shown, else exactly that long
};

class MemoLongLine : public testing::TestWithParam<LongLineCase> {};

// A line the text area cannot lay out is refused whole, with the reason, and the memo keeps
// what it held; one of the longest length it can is taken.
TEST_P(MemoLongLine, UpToTheLongestShownIsTakenALongerOneRefused)
{
    // The bound counts the units of one line without its break: SetLongestLine surrounds a line of
    // exactly this length with breaks and is still taken.
    const auto longest = static_cast<std::size_t>(vcl::MaxShownLineUnits);
    const UnicodeString fits(longest, u'x');
    const UnicodeString tooLong(longest + 1, u'x');
    TMemo memo(nullptr);
    memo.SetText(u"before\r\n");
    if (GetParam().refused) {
        // Caught by hand, not with EXPECT_THROW, so that the message can be compared; ADD_FAILURE
        // covers the way on which nothing is thrown.
        try {
            GetParam().change(memo, tooLong);
            ADD_FAILURE() << "taken";
        } catch (const vcl::ELineTooLong& error) {
            EXPECT_EQ(error.Message(), u"テキストの行が長すぎて表示できません");
        }
        // Equality with the old single line also shows that nothing was half done: the "a" that
        // some rows put before the long line must not have got in.
        EXPECT_EQ(LinesOf(memo), std::vector<UnicodeString>{u"before"});
    } else {
        GetParam().change(memo, fits);
        const std::vector<UnicodeString> lines = LinesOf(memo);
        // Compared by its whole value, so a line that was cut or split on its way in would not be
        // found.
        EXPECT_NE(std::find(lines.begin(), lines.end(), fits), lines.end());
    }
}

// In SetLongAfterCr no break follows the long line, so a last line that is never ended has to be
// measured too.
INSTANTIATE_TEST_SUITE_P(Table, MemoLongLine,
    testing::Values(LongLineCase{"SetLongestLine",
                        [](TMemo& m, const UnicodeString& line) { m.SetText(u"a\r\n" + line + u"\r\nb"); }, false},
        LongLineCase{
            "SetOneUnitMore", [](TMemo& m, const UnicodeString& line) { m.SetText(u"a\r\n" + line + u"\r\nb"); }, true},
        LongLineCase{"SetLongAfterCr", [](TMemo& m, const UnicodeString& line) { m.SetText(u"a\r" + line); }, true},
        LongLineCase{"AddLongestLine", [](TMemo& m, const UnicodeString& line) { m.Lines->Add(line); }, false},
        LongLineCase{"AddOneUnitMore", [](TMemo& m, const UnicodeString& line) { m.Lines->Add(line); }, true}),
    test_support::RowName);

// The lines are in the text at once; the scroll bars follow them when control returns to the
// event loop, a page of lines at a time, and sideways as wide lines come into view.
TEST(Memo, ScrollRangesFollowTheLinesWhenControlReturnsToTheEventLoop)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.Clear();
    for (int i = 0; i < 1000; ++i)
        memo.Lines->Add(u"narrow");
    EXPECT_EQ(memo.Lines->Count(), 1000);
    // Still the range of the empty memo, although Count already gives 1000.
    EXPECT_EQ(memo.verticalScrollBar()->maximum(), 0);
    QCoreApplication::processEvents();
    const int page = memo.verticalScrollBar()->pageStep();
    EXPECT_GT(page, 1);
    // The empty line after the last line break is where the caret can stand last.
    EXPECT_EQ(memo.verticalScrollBar()->maximum(), 1001 - page);
    EXPECT_EQ(memo.horizontalScrollBar()->maximum(), 0);

    // This line lands about a thousand lines below the view, so a paint at the top does not come
    // across it.
    memo.Lines->Add(UnicodeString(200, u'w'));
    QCoreApplication::processEvents();
    // repaint paints before it returns, so the next check sees the range as a finished paint left
    // it.
    memo.viewport()->repaint();
    EXPECT_EQ(memo.horizontalScrollBar()->maximum(), 0) << "measured before it came into view";
    // Brings the end of the text into view; the repaint that follows is what lets the wide line
    // count towards the sideways range.
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    memo.viewport()->repaint();
    EXPECT_EQ(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
    const int wide = QFontMetrics(memo.font()).horizontalAdvance(QString(200, u'w'));
    // A lower bound only, as the range may hold some room beyond the width of the letters.
    EXPECT_GE(memo.horizontalScrollBar()->maximum(), wide - memo.viewport()->width());
}

// Wherever the caret goes, the view follows it.
TEST(Memo, CaretIsKeptInView)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    UnicodeString text;
    // A hundred lines of a hundred digits overflow the view both ways, so the keys below have to
    // scroll it down and sideways.
    for (int i = 0; i < 100; ++i)
        text += UnicodeString(100, u'0' + i % 10) + u"\r\n";
    memo.SetText(text);
    // Straight away, before the view has caught up with the new text in the event loop.
    const QRect view = memo.viewport()->rect();
    // The order matters, as each key starts where the one before left the caret. Ctrl+End stops on
    // the empty line after the last break, Up enters the last line of digits, and only there does
    // End have to go far to the right.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[]
        = {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up, Qt::NoModifier}, {Qt::Key_End, Qt::NoModifier},
            {Qt::Key_PageUp, Qt::NoModifier}, {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_PageDown, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(&memo, key, modifiers);
        // An input method places its window at the same rectangle.
        EXPECT_TRUE(view.contains(memo.inputMethodQuery(Qt::ImCursorRectangle).toRect())) << key;
    }
    // The keys end with Page Down from the very top, so a value above 0 shows that this key moved
    // the view.
    EXPECT_GT(memo.verticalScrollBar()->value(), 0);
}

using KeyClicks = void (*)(QWidget*);

struct TypingCase {
    const char* name;
    UnicodeString text;  // the memo's text before the keys
    KeyClicks keys;  // after Ctrl+Home
    UnicodeString typed;  // the memo's text afterwards
};

class MemoTyping : public testing::TestWithParam<TypingCase> {};

TEST_P(MemoTyping, EditsTheTextAsTheKeysSay)
{
    ShownMemo shown;
    shown.memo->SetText(GetParam().text);
    // Gives each row the same start, wherever SetText leaves the caret.
    QTest::keyClick(shown.memo, Qt::Key_Home, Qt::ControlModifier);
    GetParam().keys(shown.memo);
    EXPECT_EQ(shown.memo->Text(), GetParam().typed);
}

// Counts key presses, not units: one press passes a whole cluster, such as a letter with its
// accent, and a line break is one press too. With Shift the presses extend the selection.
void Right(QWidget* w, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(w, Qt::Key_Right, modifiers);
}

// One key event whose text is all of text, as a keyboard layout or a compose sequence sends it.
void TypeWhole(QWidget* w, const QString& text)
{
    // Key_unknown names no key, so the text is all the memo has to go by. sendEvent returns after
    // the event is handled, so the result can be checked straight away.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoTyping,
    testing::Values(
        TypingCase{"TypesAtTheCaret", u"ab", [](QWidget* w) { Right(w, 1), QTest::keyClicks(w, "xy"); }, u"axyb"},
        TypingCase{"EnterSplitsTheLine", u"abcd", [](QWidget* w) { Right(w, 2), QTest::keyClick(w, Qt::Key_Return); },
            u"ab\r\ncd"},
        TypingCase{"BackspaceAtALineStartJoinsItToTheOneAbove", u"ab\r\ncd",
            [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down), QTest::keyClick(w, Qt::Key_Backspace); }, u"abcd"},
        TypingCase{"DeleteAtALineEndJoinsTheOneBelow", u"ab\r\ncd",
            [](QWidget* w) { QTest::keyClick(w, Qt::Key_End), QTest::keyClick(w, Qt::Key_Delete); }, u"abcd"},
        TypingCase{"BackspaceTakesAWholeSurrogatePair", u"a\U0001F600b",
            [](QWidget* w) { Right(w, 2), QTest::keyClick(w, Qt::Key_Backspace); }, u"ab"},
        // One character, not the cluster: an accent typed after its letter can be corrected.
        TypingCase{"BackspaceTakesOneCombiningMark", u"ae\u0301b",
            [](QWidget* w) { Right(w, 2), QTest::keyClick(w, Qt::Key_Backspace); }, u"aeb"},
        TypingCase{"BackspaceTakesTheSkinToneOff", u"\U0001F44D\U0001F3FD.",
            [](QWidget* w) { Right(w, 1), QTest::keyClick(w, Qt::Key_Backspace); }, u"\U0001F44D."},
        TypingCase{"LeftStillPassesTheWholeCluster", u"ae\u0301b",
            [](QWidget* w) { Right(w, 2), QTest::keyClick(w, Qt::Key_Left), QTest::keyClicks(w, "x"); }, u"axe\u0301b"},
        TypingCase{"DeleteStillTakesTheWholeCluster", u"ae\u0301b",
            [](QWidget* w) { Right(w, 1), QTest::keyClick(w, Qt::Key_Delete); }, u"ab"},
        TypingCase{"CtrlBackspaceDeletesTheWordBefore", u"one two",
            [](QWidget* w) {
                // From the end at 7 it deletes back to 4, where "two" begins; the space before the
                // word stays.
                QTest::keyClick(w, Qt::Key_End), QTest::keyClick(w, Qt::Key_Backspace, Qt::ControlModifier);
            },
            u"one "},
        TypingCase{"TypingReplacesTheSelection", u"abc",
            [](QWidget* w) { Right(w, 2, Qt::ShiftModifier), QTest::keyClicks(w, "x"); }, u"xc"},
        TypingCase{"BackspaceDeletesTheSelectionAcrossLines", u"ab\r\ncd",
            [](QWidget* w) { Right(w, 1), Right(w, 3, Qt::ShiftModifier), QTest::keyClick(w, Qt::Key_Backspace); },
            u"ad"},
        TypingCase{"UpAndDownKeepTheColumnAcrossAShortLine", u"abc\r\nd\r\nefg",
            [](QWidget* w) {
                // The caret starts in column 3, can only stand in column 1 beside "d", and has to
                // return to 3 below. Had the short line replaced the remembered column, the result
                // would end in "exfg".
                QTest::keyClick(w, Qt::Key_End), QTest::keyClick(w, Qt::Key_Down), QTest::keyClick(w, Qt::Key_Down);
                QTest::keyClicks(w, "x");
            },
            u"abc\r\nd\r\nefgx"},
        TypingCase{"HomeGoesToTheLineStart", u"ab\r\ncd",
            [](QWidget* w) {
                // Counting the break as one, the caret goes from 5 to 3, the start of its own
                // line, and not to 0.
                QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier), QTest::keyClick(w, Qt::Key_Home);
                QTest::keyClicks(w, "x");
            },
            u"ab\r\nxcd"},
        TypingCase{"SelectAllThenTypeReplacesEverything", u"ab\r\ncd",
            [](QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier), QTest::keyClicks(w, "z"); }, u"z"},
        TypingCase{"ACharacterOutsideTheBmpIsTyped", u"ab",
            [](QWidget* w) { Right(w, 1), TypeWhole(w, QStringLiteral("\U0001F600")); }, u"a\U0001F600b"},
        TypingCase{"AZeroWidthJoinerIsTyped", u"ab",
            [](QWidget* w) { Right(w, 1), TypeWhole(w, QStringLiteral("\u200D")); }, u"a\u200Db"},
        TypingCase{"AZeroWidthNonJoinerIsTyped", u"ab",
            [](QWidget* w) { Right(w, 1), TypeWhole(w, QStringLiteral("\u200C")); }, u"a\u200Cb"},
        TypingCase{"ARightToLeftMarkIsTyped", u"ab",
            [](QWidget* w) { Right(w, 1), TypeWhole(w, QStringLiteral("\u200F")); }, u"a\u200Fb"},
        TypingCase{"ACombiningMarkIsTyped", u"e",
            [](QWidget* w) { Right(w, 1), TypeWhole(w, QStringLiteral("\u0301")); }, u"e\u0301"},
        TypingCase{"SeveralCharactersInOneKeyAreTypedWhole", u"",
            [](QWidget* w) { TypeWhole(w, QStringLiteral("\u0915\u094D\u200D")); }, u"\u0915\u094D\u200D"},
        TypingCase{"ATextWithAControlCharacterIsNotTyped", u"ab",
            [](QWidget* w) { TypeWhole(w, QStringLiteral("\x1b")), TypeWhole(w, QStringLiteral("x\x7f")); }, u"ab"}),
    test_support::RowName);

TEST(Memo, CutCopyAndPasteGoThroughTheClipboard)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"one\r\ntwo");
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier);
    Right(&memo, 1);
    // From position 1 the five presses take n, e, the line break, t and w.
    Right(&memo, 5, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    // The clipboard holds a break as "\n" where Text() gives "\r\n"; the paste below has to turn
    // it back.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ne\ntw"));
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), u"one\r\ntwone\r\ntw");
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier);
    // Selects "one" without its break, so the cut leaves an empty first line and does not join the
    // lines.
    Right(&memo, 3, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one"));
    EXPECT_EQ(memo.Text(), u"\r\ntwone\r\ntw");
}

TEST(Memo, MouseClickPlacesTheCaretAndDragSelects)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"first\r\nsecond");
    QCoreApplication::processEvents();
    // CaretRect takes a position that counts a break as one and answers in viewport coordinates,
    // so its centre serves as a mouse point. In "first\nsecond" 2 stands before the "r" and 9
    // after "sec", which makes the selection "rst\nsec".
    const QPoint from = memo.CaretRect(2).center();
    QTest::mousePress(memo.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(memo.viewport(), memo.CaretRect(9).center());
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, Qt::NoModifier, memo.CaretRect(9).center());
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("rst\nsec"));
    // The click also has to drop the selection, or the "_" would replace it; position 4 is between
    // the "s" and the "t".
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, memo.CaretRect(4).center());
    QTest::keyClicks(&memo, "_");
    EXPECT_EQ(memo.Text(), u"firs_t\r\nsecond");
}

// What an input method composes stands at the caret, where the input method is told the caret
// is, and only its commit enters the text, as one step to undo with the typing before it.
TEST(Memo, InputMethodCommitsAtTheCaret)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.Clear();
    QTest::keyClicks(&memo, "a");
    // CaretRect is relative to the viewport, the rectangle of the input method to the window, so
    // the corner is mapped to the form before they are compared.
    const QRect caret(memo.viewport()->mapTo(&shown.form, memo.CaretRect(1).topLeft()), memo.CaretRect(1).size());
    EXPECT_EQ(QGuiApplication::inputMethod()->cursorRectangle().toRect(), caret);
    // Carries composing text and no commit string, so the memo may draw it but Text() has to stay
    // "a".
    QInputMethodEvent composing(QStringLiteral("かん"), {});
    QCoreApplication::sendEvent(&memo, &composing);
    memo.viewport()->repaint();
    EXPECT_EQ(memo.Text(), u"a");
    QInputMethodEvent committed;
    // With no composing text left, this event ends the composition and its commit string goes in
    // after the "a".
    committed.setCommitString(QStringLiteral("漢"));
    QCoreApplication::sendEvent(&memo, &committed);
    EXPECT_EQ(memo.Text(), u"a漢");
    EXPECT_EQ(memo.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a漢"));
    memo.Undo();
    EXPECT_EQ(memo.Text(), u"");
}

// The menu lists the editing commands, each enabled only where it can act, and carries them out.
TEST(Memo, ContextMenuOffersTheEditingCommands)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    // Text without a selection and nothing to undo: Undo, Redo, Cut, Copy and Delete have to be
    // disabled. The clipboard text set next is what enables Paste.
    memo.SetText(u"word");
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    std::vector<std::tuple<QString, QString, bool>> offered;
    // Queued before the event is sent, because it has to run while the memo is still handling that
    // event with the menu open; the results are read as soon as sendEvent returns.
    QTimer::singleShot(0, [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failure here leaves only the lambda; offered then stays empty and the comparison below
        // fails as well.
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                offered.emplace_back(action->text(), action->shortcut().toString(), action->isEnabled());
        }
        // The last entry is Select All, so the selection checked at the end shows that the menu
        // acts on this memo.
        menu->actions().back()->trigger();
        // Triggering an action from code does not close the popup, so it is closed here.
        menu->close();
    });
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(memo.viewport(), &event);
    // As in Qt's own text controls, Delete shows no key: the key deletes a character, not only the selection.
    const std::vector<std::tuple<QString, QString, bool>> expected{{"&Undo", "Ctrl+Z", false},
        {"&Redo", "Ctrl+Y", false}, {"Cu&t", "Ctrl+X", false}, {"&Copy", "Ctrl+C", false}, {"&Paste", "Ctrl+V", true},
        {"Delete", "", false}, {"Select All", "Ctrl+A", true}};
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("word"));
}

struct UndoCase {
    const char* name;
    KeyClicks keys;  // on an empty memo
    // Newest first, so the last entry is the empty memo, and the length of the list is the number
    // of steps.
    std::vector<UnicodeString> undone;  // the text after each undo, until none is left
};

class MemoUndo : public testing::TestWithParam<UndoCase> {};

// Typing in a row is one step; moving the caret, Enter, cut and paste each start another.
TEST_P(MemoUndo, TakesBackOneStepAtATimeAndRedoesThem)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    // Each row expects its last undo to reach an empty text, so the keys have to start from one.
    memo.Clear();
    GetParam().keys(&memo);
    const UnicodeString edited = memo.Text();
    std::vector<UnicodeString> undone;
    // CanUndo ends the loop, so the number of steps is found and not assumed; each Ctrl+Z has to
    // use one up.
    while (memo.CanUndo()) {
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        undone.push_back(memo.Text());
    }
    EXPECT_EQ(undone, GetParam().undone);
    // One redo for each undo, which has to lead back to the text the keys made.
    for (std::size_t i = 0; i < undone.size(); ++i)
        QTest::keyClick(&memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), edited);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoUndo,
    testing::Values(UndoCase{"TypingInARowIsOneStep", [](QWidget* w) { QTest::keyClicks(w, "a word"); }, {u""}},
        UndoCase{"MovingTheCaretStartsAStep",
            [](QWidget* w) {
                QTest::keyClicks(w, "ab");
                // The caret goes between "a" and "b", so the text becomes "acdb"; the first undo
                // takes out "cd" alone.
                QTest::keyClick(w, Qt::Key_Left);
                QTest::keyClicks(w, "cd");
            },
            {u"ab", u""}},
        UndoCase{"EnterIsAStepOfItsOwn",
            [](QWidget* w) {
                QTest::keyClicks(w, "ab");
                QTest::keyClick(w, Qt::Key_Return);
                QTest::keyClicks(w, "cd");
            },
            {u"ab\r\n", u"ab", u""}},
        UndoCase{"DeletingInARowIsOneStep",
            [](QWidget* w) {
                QTest::keyClicks(w, "abcd");
                // The caret stands between "c" and "d": Backspace takes the "c", Delete the "d",
                // and a single undo brings both back.
                QTest::keyClick(w, Qt::Key_Left);
                QTest::keyClick(w, Qt::Key_Backspace);
                QTest::keyClick(w, Qt::Key_Delete);
            },
            {u"abcd", u""}},
        UndoCase{"CutIsAStepOfItsOwn",
            [](QWidget* w) {
                QTest::keyClicks(w, "abcd");
                // Selects the "d" for the cut. The Backspace after it takes the "c" as a further
                // step, so the undos pass through "abc" before "abcd".
                QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
                QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
                QTest::keyClick(w, Qt::Key_Backspace);
            },
            {u"abc", u"abcd", u""}},
        UndoCase{"PasteIsAStepOfItsOwn",
            [](QWidget* w) {
                QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
                QTest::keyClicks(w, "ab");
                QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                // Typed straight after the paste, yet not merged with it: "abXYcd" goes back to
                // "abXY", then to "ab".
                QTest::keyClicks(w, "cd");
            },
            {u"abXY", u"ab", u""}}),
    test_support::RowName);

struct TabStopCase {
    const char* name;
    std::vector<std::uint32_t> stops;
    // Text as wide as the expected tab. Four quarters make one character, so 8 gives two letters,
    // and the 32 used when no stop is given makes eight.
    const char* sameWidth;
};

class MemoTabStops : public testing::TestWithParam<TabStopCase> {};

TEST_P(MemoTabStops, EveryGivenQuarterOfTheAverageCharacterWidth)
{
    TMemo memo(nullptr);
    // Fixed-pitch: every Latin letter has the average width.
    memo.SetFont(TFont{u"ＭＳ ゴシック", 15});
    // The count and the array travel as the two message parameters; with a count of 0 there is no
    // array to read, so an empty vector will do.
    ASSERT_TRUE(memo.Perform(EM_SETTABSTOPS, GetParam().stops.size(), GetParam().stops.data()));
    memo.SetText(u"\tx");
    // The caret after the tab less the caret before it is the width of the tab alone, whatever
    // margin the line starts with.
    EXPECT_EQ(memo.CaretRect(1).left() - memo.CaretRect(0).left(),
        QFontMetrics(memo.font()).horizontalAdvance(GetParam().sameWidth));
}

INSTANTIATE_TEST_SUITE_P(Table, MemoTabStops,
    testing::Values(TabStopCase{"EightQuarters", {8}, "ab"}, TabStopCase{"FourQuarters", {4}, "a"},
        TabStopCase{"NoneGivenIsThirtyTwo", {}, "abcdefgh"}),
    test_support::RowName);

TEST(Memo, WantTabsTypesATabAndKeepsTheFocus)
{
    TForm form;
    auto* memo = new TMemo(&form);
    // Gives the Tab key somewhere else to go; with a single memo the focus would stay put anyway
    // and the last check would show nothing.
    new TMemo(&form);
    memo->SetWantTabs(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a\tb"));
    EXPECT_EQ(memo->Text(), u"a\tb");
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

TEST(Memo, AddedLinesAreNoStepToUndoButLaterTypingIs)
{
    TForm form;
    auto* memo = new TMemo(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->Clear();
    memo->Lines->Add(u"listed");
    // Lets the view take in the added line first, so that this work is covered by the check for
    // undo steps too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(memo->CanUndo());
    memo->setFocus();
    // Puts the caret on the empty line after "listed", so the typing stands apart from the added
    // line and one undo has to remove just that.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral("typed"));
    memo->Undo();
    EXPECT_EQ(memo->Text(), u"listed\r\n");
}

TEST(Memo, AddedLinesKeepTheUndoHistoryThereWas)
{
    TForm form;
    auto* memo = new TMemo(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("typed"));
    // The typed line has no break yet, so the text becomes "typed\r\nlisted\r\n", and the older
    // typing step has to stay usable after this change.
    memo->Lines->Add(u"listed");
    QCoreApplication::processEvents();
    memo->Undo();
    // Only the end is fixed: after two undos the memo is empty, however the typing and the added
    // line are shared between them.
    memo->Undo();
    EXPECT_EQ(memo->Text(), u"");
}

}  // namespace
