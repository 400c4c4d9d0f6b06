/*
 * Drives an editor through edits, selections, undo and appended lines, and checks what it tells
 * its observer. The recorder copies each settled change into a plain record, and the tests compare
 * the whole list of records, so a missing, extra or misordered telling fails as surely as a wrong
 * one. Tellings from the setup are cleared before the step under test. The last test follows the
 * goal column instead, which the editor keeps between aimed moves.
 */
#include "vcl/MemoEditor.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include "tests/support/NamedRow.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;
using test_support::PrintTo;

// What an observer heard of one change, in a form a table can spell.
struct Told {
    // A change that only moves the caret or the selection has 0 here, with nothing removed and
    // nothing inserted.
    qsizetype position;
    QString removed;
    qsizetype inserted;
    bool whole;
    bool appended;
    // Caret and anchor are those after the change; they are equal when nothing is selected.
    qsizetype caret;
    qsizetype anchor;
    bool caretMoved;
    bool selectionChanged;

    bool operator==(const Told&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Told.
void PrintTo(const Told& told, std::ostream* os)
{
    *os << "{at " << told.position << " removed \"" << told.removed.toStdString() << "\" inserted " << told.inserted
        << (told.whole ? " whole" : "") << (told.appended ? " appended" : "") << " caret " << told.caret << " anchor "
        << told.anchor << (told.caretMoved ? " moved" : "") << (told.selectionChanged ? " selection" : "") << "}";
}

class Recorder : public vcl::MemoObserver {
public:
    void Changed(const vcl::MemoChange& c) override
    {
        // Pending lines are told again later as one settled change, so they are only counted here;
        // recording both would list the same text twice.
        if (c.pending) {
            ++appendedLines;
            return;
        }
        told.push_back({c.position, c.removed, c.inserted, c.whole, c.appended, c.caret, c.anchor, c.CaretMoved(),
            c.SelectionChanged()});
    }

    std::vector<Told> told;
    // Counts pending tellings, not line breaks: appending "two\r\nthree" adds one.
    int appendedLines = 0;
};

struct EditorCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture.
    void (*act)(vcl::MemoEditor&);
    QString text;
    std::vector<Told> told;  // after SetText(u"abc\ndef") has been told
};

class MemoEditorChanges : public testing::TestWithParam<EditorCase> {};

TEST_P(MemoEditorChanges, AreToldOnceEachWithWhatMoved)
{
    Recorder recorder;
    vcl::MemoEditor editor(recorder);
    editor.SetText(QStringLiteral("abc\ndef"));
    // Every row's positions rest on this start: seven units, the break being one of them, with the
    // caret at 0.
    ASSERT_EQ(recorder.told, (std::vector<Told>{{0, {}, 7, true, false, 0, 0, false, false}}));
    recorder.told.clear();
    GetParam().act(editor);
    EXPECT_EQ(editor.Store().Units(), GetParam().text);
    EXPECT_EQ(recorder.told, GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoEditorChanges,
    testing::Values(EditorCase{"TypingMovesTheCaretAfterIt",
                        [](vcl::MemoEditor& e) { e.ReplaceSelection(QStringLiteral("xy"), Kind::Typing); },
                        QStringLiteral("xyabc\ndef"), {{0, {}, 2, false, false, 2, 2, true, false}}},
        EditorCase{"SelectingTellsTheSelection", [](vcl::MemoEditor& e) { e.Select(1, 5); }, QStringLiteral("abc\ndef"),
            {{0, {}, 0, false, false, 5, 1, true, true}}},
        EditorCase{"TypingOverTheSelectionTellsWhatWentAndWhatCame",
            [](vcl::MemoEditor& e) {
                // The anchor is 1 and the caret 5, so "bc\nd" is selected; the "Z" put at 1 then
                // leaves the caret at 2.
                e.Select(1, 5);
                e.ReplaceSelection(QStringLiteral("Z"), Kind::Typing);
            },
            QStringLiteral("aZef"),
            {{0, {}, 0, false, false, 5, 1, true, true},
                {1, QStringLiteral("bc\nd"), 1, false, false, 2, 2, true, true}}},
        EditorCase{"DeletingForwardLeavesTheCaret",
            [](vcl::MemoEditor& e) {
                e.MoveCaret(2, false);
                // Removes from the caret at 2 up to 4. The caret keeps its position, so neither
                // flag is set although the text changed.
                e.DeleteTo(4);
            },
            QStringLiteral("abdef"),
            {{0, {}, 0, false, false, 2, 2, true, false},
                {2, QStringLiteral("c\n"), 0, false, false, 2, 2, false, false}}},
        EditorCase{"DeletingTakesTheSelectionNotTheReach",
            [](vcl::MemoEditor& e) {
                e.Select(0, 2);
                // With a selection the 7 has no effect: only "ab" goes.
                e.DeleteTo(7);
            },
            QStringLiteral("c\ndef"),
            {{0, {}, 0, false, false, 2, 0, true, true}, {0, QStringLiteral("ab"), 0, false, false, 0, 0, true, true}}},
        EditorCase{"AMoveToWhereTheCaretIsTellsNothing", [](vcl::MemoEditor& e) { e.MoveCaret(0, false); },
            QStringLiteral("abc\ndef"), {}},
        EditorCase{"AnEmptyReplacementTellsNothing",
            [](vcl::MemoEditor& e) { e.Replace(3, 0, QString(), Kind::Typing); }, QStringLiteral("abc\ndef"), {}},
        EditorCase{"UndoTellsTheReverseChange",
            [](vcl::MemoEditor& e) {
                e.Replace(4, 3, QStringLiteral("xy"), Kind::Single);
                // The caret ends at 7, after the restored "def", not at 0 where it stood before
                // the replacement.
                e.Undo();
            },
            QStringLiteral("abc\ndef"),
            {{4, QStringLiteral("def"), 2, false, false, 6, 6, true, false},
                {4, QStringLiteral("xy"), 3, false, false, 7, 7, true, false}}},
        EditorCase{"ClearingTellsTheWholeTextRemoved", [](vcl::MemoEditor& e) { e.SetText(QString()); }, QString(),
            {{0, QStringLiteral("abc\ndef"), 0, true, false, 0, 0, false, false}}}),
    test_support::RowName);

TEST(MemoEditor, AppendedLinesAreToldAsOneChangeWhenAskedOrBeforeTheNext)
{
    Recorder recorder;
    vcl::MemoEditor editor(recorder);
    editor.AppendLine(u"one");
    editor.AppendLine(u"two\r\nthree");
    EXPECT_EQ(editor.Store().Units(), QStringLiteral("one\ntwo\nthree\n"));
    EXPECT_EQ(recorder.appendedLines, 2);
    EXPECT_TRUE(recorder.told.empty());
    editor.TellAppended();
    // Nothing is waiting by now, so this adds no second record.
    editor.TellAppended();
    // The caret at the end stays at the end, as in Qt's own text controls.
    EXPECT_EQ(recorder.told, (std::vector<Told>{{0, {}, 14, false, true, 14, 14, true, false}}));

    recorder.told.clear();
    editor.AppendLine(u"four");
    // The waiting "four\n" is told first, taking the caret from 14 to 19; then comes the move to
    // 1.
    editor.MoveCaret(1, false);
    EXPECT_EQ(recorder.told,
        (std::vector<Told>{
            {14, {}, 5, false, true, 19, 19, true, false}, {0, {}, 0, false, false, 1, 1, true, false}}));

    // Elsewhere it keeps its place.
    recorder.told.clear();
    editor.AppendLine(u"five");
    editor.TellAppended();
    EXPECT_EQ(recorder.told, (std::vector<Told>{{19, {}, 5, false, true, 1, 1, false, false}}));
}

TEST(MemoEditor, TheGoalColumnLastsForMovesThatAimAtIt)
{
    Recorder recorder;
    vcl::MemoEditor editor(recorder);
    editor.SetText(QStringLiteral("abcdef\nab\nabcdef"));
    EXPECT_FALSE(editor.GoalX());
    // Position 9 is the end of the short line "ab"; the goal outlives it for the next aimed move.
    editor.MoveCaretAiming(9, false, 42.5);
    EXPECT_EQ(editor.GoalX(), 42.5);
    editor.MoveCaretAiming(15, false, *editor.GoalX());
    EXPECT_EQ(editor.GoalX(), 42.5);
    editor.MoveCaret(14, false);
    EXPECT_FALSE(editor.GoalX());
    // Sets a goal again, since the plain move dropped it; otherwise the last check would prove
    // nothing about typing.
    editor.MoveCaretAiming(9, false, 30);
    editor.ReplaceSelection(QStringLiteral("x"), Kind::Typing);
    EXPECT_FALSE(editor.GoalX());
}

}  // namespace
