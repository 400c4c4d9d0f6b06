/*
 * Checks how edits are grouped into undo steps. Each row makes some changes to "abcdef" through an
 * editor, undoes until nothing is left, then redoes until nothing is left, and compares the text
 * after each step with the expected lists. The number of texts in a list is therefore the number
 * of steps. A last test records changes in a history directly, without an editor.
 */
#include "vcl/ChangeHistory.h"

#include <gtest/gtest.h>
#include <vector>

#include "tests/support/NamedRow.h"
#include "vcl/MemoEditor.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;
using test_support::PrintTo;

// The editor is constructed with an observer; this one ignores what it is told, as the tests read
// the text from the editor itself.
class Unheard : public vcl::MemoObserver {
public:
    void Changed(const vcl::MemoChange& /*change*/) override {}
};

// Replaces the selection once per character, as single key presses would. Passing the text whole
// would be one change and would show nothing about joining.
void Type(vcl::MemoEditor& e, const char* text)
{
    for (const char* c = text; *c != 0; ++c)
        e.ReplaceSelection(QString(QChar(*c)), Kind::Typing);
}

// Deletes from the caret back by one position, so the caret must not be at 0.
void Backspace(vcl::MemoEditor& e) { e.DeleteTo(e.Caret() - 1); }

void Delete(vcl::MemoEditor& e) { e.DeleteTo(e.Caret() + 1); }

struct HistoryCase {
    const char* name;
    void (*changes)(vcl::MemoEditor&);  // on the text "abcdef", the caret at its end
    std::vector<QString> undone;  // the text after each undo, until none is left
    std::vector<QString> redone;  // then the text after each redo, until none is left
};

class ChangeHistorySteps : public testing::TestWithParam<HistoryCase> {};

TEST_P(ChangeHistorySteps, UndoAndRedoGoStepByStep)
{
    Unheard unheard;
    vcl::MemoEditor editor(unheard);
    editor.SetText(QStringLiteral("abcdef"));
    // Typing and appending rows rely on the caret being at 6, the end of the text.
    editor.MoveCaret(6, false);
    GetParam().changes(editor);
    std::vector<QString> undone;
    // The redo steps exist only once the undos have been made, so this loop has to run before the
    // redo loop.
    while (editor.CanUndo()) {
        editor.Undo();
        undone.push_back(editor.Store().Units());
    }
    std::vector<QString> redone;
    while (editor.CanRedo()) {
        editor.Redo();
        redone.push_back(editor.Store().Units());
    }
    EXPECT_EQ(undone, GetParam().undone);
    EXPECT_EQ(redone, GetParam().redone);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangeHistorySteps,
    testing::Values(HistoryCase{"TypingInARowIsOneStep", [](vcl::MemoEditor& e) { Type(e, "gh"); },
                        {QStringLiteral("abcdef")}, {QStringLiteral("abcdefgh")}},
        HistoryCase{"AMoveEndsTheTypingStep",
            [](vcl::MemoEditor& e) {
                Type(e, "g");
                e.MoveCaret(0, false);
                Type(e, "h");
            },
            {QStringLiteral("abcdefg"), QStringLiteral("abcdef")},
            {QStringLiteral("abcdefg"), QStringLiteral("habcdefg")}},
        HistoryCase{"BackspaceAndDeleteInARowAreOneStep",
            [](vcl::MemoEditor& e) {
                // From caret 3, Backspace takes "c" (abdef, caret 2), Delete takes "d" (abef) and
                // Backspace takes "b" (aef). One undo brings all three back.
                e.MoveCaret(3, false);
                Backspace(e);
                Delete(e);
                Backspace(e);
            },
            {QStringLiteral("abcdef")}, {QStringLiteral("aef")}},
        HistoryCase{"CutIsAStepOfItsOwnApartFromTheDeleteAfterIt",
            [](vcl::MemoEditor& e) {
                // Cuts "bc", leaving "adef" with the caret at 1, where Delete then takes "d". The
                // two removals touch, yet they must stay two steps.
                e.Select(1, 3);
                e.CutSelection();
                Delete(e);
            },
            {QStringLiteral("adef"), QStringLiteral("abcdef")}, {QStringLiteral("adef"), QStringLiteral("aef")}},
        HistoryCase{"CutIsAStepOfItsOwnApartFromTheTypingAfterIt",
            [](vcl::MemoEditor& e) {
                // Selects backwards, from 6 to 4, so the cut takes "ef" and the typing goes on at
                // the end of "abcd".
                e.Select(6, 4);
                e.CutSelection();
                Type(e, "x");
            },
            {QStringLiteral("abcd"), QStringLiteral("abcdef")}, {QStringLiteral("abcd"), QStringLiteral("abcdx")}},
        HistoryCase{"PasteIsAStepOfItsOwnBetweenTyping",
            [](vcl::MemoEditor& e) {
                Type(e, "g");
                e.Paste(QStringLiteral("XY"));
                Type(e, "h");
            },
            {QStringLiteral("abcdefgXY"), QStringLiteral("abcdefg"), QStringLiteral("abcdef")},
            {QStringLiteral("abcdefg"), QStringLiteral("abcdefgXY"), QStringLiteral("abcdefgXYh")}},
        HistoryCase{"PastesInARowAreStepsOfTheirOwn",
            [](vcl::MemoEditor& e) {
                e.Paste(QStringLiteral("X"));
                e.Paste(QStringLiteral("Y"));
            },
            {QStringLiteral("abcdefX"), QStringLiteral("abcdef")},
            {QStringLiteral("abcdefX"), QStringLiteral("abcdefXY")}},
        HistoryCase{"PasteOverASelectionIsOneStep",
            [](vcl::MemoEditor& e) {
                e.Select(0, 3);
                e.Paste(QStringLiteral("Z"));
            },
            {QStringLiteral("abcdef")}, {QStringLiteral("Zdef")}},
        HistoryCase{"ANewEditDropsTheRedoSteps",
            [](vcl::MemoEditor& e) {
                // The text becomes "abcdefg", then "habcdefg", and two undos return it to "abcdef"
                // with both steps waiting to be redone. Typing "x" drops them, which leaves one
                // step each way.
                Type(e, "g");
                e.MoveCaret(0, false);
                Type(e, "h");
                e.Undo();
                e.Undo();
                Type(e, "x");
            },
            {QStringLiteral("abcdef")}, {QStringLiteral("abcdefx")}},
        HistoryCase{"TypingAfterAnUndoIsANewStep",
            [](vcl::MemoEditor& e) {
                // The "h" must not join the undone "g": redoing gives "abcdefh", and "g" can no
                // longer be reached.
                Type(e, "g");
                e.Undo();
                Type(e, "h");
            },
            {QStringLiteral("abcdef")}, {QStringLiteral("abcdefh")}},
        HistoryCase{"LinesAppendedAfterTypingAreOneStep",
            [](vcl::MemoEditor& e) {
                // The line "abcdefg" has no break yet, so the first append also ends it, giving
                // "\none\n"; the second adds just "two\n". Both appends go in one undo, the typed
                // "g" in another.
                Type(e, "g");
                e.AppendLine(u"one");
                e.AppendLine(u"two");
            },
            {QStringLiteral("abcdefg"), QStringLiteral("abcdef")},
            {QStringLiteral("abcdefg"), QStringLiteral("abcdefg\none\ntwo\n")}}),
    test_support::RowName);

TEST(ChangeHistory, ANewRecordAfterAnUndoLeavesNothingToRedo)
{
    vcl::ChangeHistory history;
    // Each record gives the position, the text removed and the text inserted. Kind::Single keeps
    // "a" and "b" apart although they are adjacent.
    history.Record({0, QString(), QStringLiteral("a")}, Kind::Single);
    history.Record({1, QString(), QStringLiteral("b")}, Kind::Single);
    history.Undo();
    ASSERT_TRUE(history.CanRedo());
    // Takes the place of the undone "b", so the undos below give "c", then "a", then nothing.
    history.Record({1, QString(), QStringLiteral("c")}, Kind::Single);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Undo().inserted, QStringLiteral("c"));
    EXPECT_EQ(history.Undo().inserted, QStringLiteral("a"));
    EXPECT_FALSE(history.CanUndo());
}

}  // namespace
