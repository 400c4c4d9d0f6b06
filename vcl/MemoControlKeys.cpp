/*
 * Turns key events, clipboard commands and the context menu into edits and caret moves on editor_.
 * A key press is tried as a command first and as a move second. Moves and the word and character
 * deletions share one calculation: Target gives the position a Motion leads to from the caret, and
 * the caller either goes there or deletes up to it. Vertical moves also share a remembered x, kept
 * by the editor, so that a run of them holds its column. Text reaches the store through editor_,
 * which keeps the undo history.
 */
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <optional>

#include "vcl/LineStore.h"
#include "vcl/MemoControl.h"
#include "vcl/MemoEditor.h"
#include "vcl/TypedText.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;

}  // namespace

namespace vcl {

bool MemoControl::OverrideShortcut(QEvent* event)
{
    // The keys the memo handles itself outrank the window's shortcuts while it has the focus.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
    // firing a shortcut bound to it, so Ctrl+Z reaches KeyPress even where the window has its own
    // Undo.
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if ((plain && IsTypedText(key->text())) || key == QKeySequence::Undo || key == QKeySequence::Redo
        || key == QKeySequence::Copy || key == QKeySequence::Cut || key == QKeySequence::Paste
        || key == QKeySequence::SelectAll)
        event->accept();
    // True says what kind of event this was, not that the key was claimed: a key left unaccepted
    // can still fire a shortcut.
    return true;
}

void MemoControl::KeyPress(QKeyEvent* event)
{
    // While this is set, InputMethod drops a commit equal to it as a second copy. After a key
    // press the same text may well be typed anew, so it must be let through.
    committedOnRequest_.reset();
    if (HandleCommandKey(event) || HandleMoveKey(event)) {
        event->accept();
        view_.RestartBlink();
        return;
    }
    // An ignored key event goes on to the parent widget.
    event->ignore();
}

bool MemoControl::HandleCommandKey(QKeyEvent* event)
{
    // Shift is left out on purpose: it takes part in ordinary typing, as in capitals.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // The order matters. The standard sequences come before typed text, and Backspace without a
    // selection is taken before DeletionReach, which would give it a whole cluster.
    if (event == QKeySequence::SelectAll)
        SelectAll();
    else if (event == QKeySequence::Undo)
        Undo();
    else if (event == QKeySequence::Redo)
        Redo();
    else if (event == QKeySequence::Copy)
        Copy();
    else if (event == QKeySequence::Cut)
        Cut();
    else if (event == QKeySequence::Paste)
        Paste();
    else if (event == QKeySequence::InsertParagraphSeparator || event == QKeySequence::InsertLineSeparator)
        editor_.ReplaceSelection(QStringLiteral("\n"), Kind::Single);
    else if (plain && event->key() == Qt::Key_Backspace && !editor_.HasSelection())
        // One character, where moves pass whole clusters: an accent typed after its letter, or
        // a skin tone after its emoji, can be taken back alone, as in the desktop's other fields.
        editor_.DeleteTo(PreviousCodePoint());
    else if (const std::optional<Motion> reach = DeletionReach(event, plain)) {
        // Without a selection, a deletion key takes what the matching move passes over.
        editor_.DeleteTo(Target(*reach));
    } else if (plain && event->key() == Qt::Key_Tab)
        editor_.ReplaceSelection(QStringLiteral("\t"), Kind::Typing);
    else if (plain && IsTypedText(event->text()))
        editor_.ReplaceSelection(event->text(), Kind::Typing);
    else
        return false;
    return true;
}

// Names the move whose path a deletion key removes, or nothing when the key is no deletion key, so
// that HandleCommandKey goes on to its later cases.
std::optional<MemoControl::Motion> MemoControl::DeletionReach(QKeyEvent* event, bool plain)
{
    if (event == QKeySequence::DeleteStartOfWord)
        return Motion::PreviousWord;
    if (event == QKeySequence::DeleteEndOfWord)
        return Motion::NextWord;
    // HandleCommandKey has already taken plain Backspace without a selection, so here there is
    // one. The motion then merely marks the key as a deletion, since DeleteTo removes the
    // selection whatever its target.
    if (event->key() == Qt::Key_Backspace && plain)
        return Motion::PreviousChar;
    // At the end of a line this reaches past the line break, so Delete joins the next line to this
    // one.
    if (event == QKeySequence::Delete)
        return Motion::NextChar;
    return std::nullopt;
}

bool MemoControl::HandleMoveKey(QKeyEvent* event)
{
    struct MoveKey {
        QKeySequence::StandardKey key;
        Motion motion;
        bool select;
    };
    // Comparing the event with a StandardKey follows the platform's own bindings, so no key codes
    // appear here. A new move needs a row here for each binding and a case in Target.
    static constexpr MoveKey keys[] = {
        {QKeySequence::MoveToPreviousChar, Motion::PreviousChar, false},
        {QKeySequence::SelectPreviousChar, Motion::PreviousChar, true},
        {QKeySequence::MoveToNextChar, Motion::NextChar, false},
        {QKeySequence::SelectNextChar, Motion::NextChar, true},
        {QKeySequence::MoveToPreviousWord, Motion::PreviousWord, false},
        {QKeySequence::SelectPreviousWord, Motion::PreviousWord, true},
        {QKeySequence::MoveToNextWord, Motion::NextWord, false},
        {QKeySequence::SelectNextWord, Motion::NextWord, true},
        {QKeySequence::MoveToPreviousLine, Motion::PreviousLine, false},
        {QKeySequence::SelectPreviousLine, Motion::PreviousLine, true},
        {QKeySequence::MoveToNextLine, Motion::NextLine, false},
        {QKeySequence::SelectNextLine, Motion::NextLine, true},
        {QKeySequence::MoveToPreviousPage, Motion::PreviousPage, false},
        {QKeySequence::SelectPreviousPage, Motion::PreviousPage, true},
        {QKeySequence::MoveToNextPage, Motion::NextPage, false},
        {QKeySequence::SelectNextPage, Motion::NextPage, true},
        {QKeySequence::MoveToStartOfLine, Motion::StartOfLine, false},
        {QKeySequence::SelectStartOfLine, Motion::StartOfLine, true},
        {QKeySequence::MoveToEndOfLine, Motion::EndOfLine, false},
        {QKeySequence::SelectEndOfLine, Motion::EndOfLine, true},
        {QKeySequence::MoveToStartOfDocument, Motion::StartOfDocument, false},
        {QKeySequence::SelectStartOfDocument, Motion::StartOfDocument, true},
        {QKeySequence::MoveToEndOfDocument, Motion::EndOfDocument, false},
        {QKeySequence::SelectEndOfDocument, Motion::EndOfDocument, true},
    };
    for (const MoveKey& key : keys) {
        if (event == key.key) {
            Move(key.motion, key.select);
            return true;
        }
    }
    return false;
}

void MemoControl::Move(Motion motion, bool select)
{
    const bool vertical = motion == Motion::PreviousLine || motion == Motion::NextLine || motion == Motion::PreviousPage
        || motion == Motion::NextPage;
    // Left and right end a selection at its own edge.
    qsizetype target = Target(motion);
    // With units 3 to 8 selected, Left goes to 3 and Right to 8, whichever end the caret is at.
    // With select set, the caret moves on from where it is instead.
    if (!select && editor_.HasSelection() && (motion == Motion::PreviousChar || motion == Motion::NextChar))
        target = motion == Motion::PreviousChar ? editor_.SelectionStart() : editor_.SelectionEnd();
    // A page turns the view with the caret, which keeps its place on the screen.
    if (motion == Motion::PreviousPage || motion == Motion::NextPage) {
        // The bar counts in lines, as VisibleLines does, and setValue keeps the result within its
        // range. The target is a position in the text, so turning the view does not alter it.
        QScrollBar& bar = *view_.Widget().verticalScrollBar();
        bar.setValue(bar.value() + (motion == Motion::NextPage ? view_.VisibleLines() : -view_.VisibleLines()));
    }
    if (vertical)
        editor_.MoveCaretAiming(target, select, editor_.GoalX().value_or(view_.CaretX()));
    else
        editor_.MoveCaret(target, select);
    // A move that goes nowhere still brings the caret back into view.
    view_.EnsureCaretVisible();
    if (select)
        OfferSelection();
}

// Works out where a motion leads from the caret without moving anything, which is why deletions
// can use it too.
qsizetype MemoControl::Target(Motion motion) const
{
    const qsizetype line = Store().LineAt(editor_.Caret());
    const qsizetype start = Store().LineStart(line);
    const qsizetype end = start + Store().LineLength(line);
    const QTextLayout& layout = view_.Layout(line);
    // The layout holds a single line, so its cursor positions count from that line's start and
    // have start added back.
    const int column = static_cast<int>(editor_.Caret() - start);
    switch (motion) {
    case Motion::PreviousChar:
        // The layout knows nothing beyond its line, so the line break is crossed by hand. With
        // "ab" above "cd", the second line starts at 3, and going back from there gives 2, the end
        // of "ab". At 0 the caret stays.
        return editor_.Caret() == start ? std::max<qsizetype>(0, editor_.Caret() - 1)
                                        : start + layout.previousCursorPosition(column);
    case Motion::NextChar:
        return editor_.Caret() == end ? std::min(Store().Size(), editor_.Caret() + 1)
                                      : start + layout.nextCursorPosition(column);
    // A word move also stops at a line's edge: from the start of a line it crosses the break and
    // goes no further.
    case Motion::PreviousWord:
        return editor_.Caret() == start ? std::max<qsizetype>(0, editor_.Caret() - 1)
                                        : start + layout.previousCursorPosition(column, QTextLayout::SkipWords);
    case Motion::NextWord:
        return editor_.Caret() == end ? std::min(Store().Size(), editor_.Caret() + 1)
                                      : start + layout.nextCursorPosition(column, QTextLayout::SkipWords);
    case Motion::PreviousLine:
        return LineStep(-1);
    case Motion::NextLine:
        return LineStep(1);
    case Motion::PreviousPage:
        return LineStep(-view_.VisibleLines());
    case Motion::NextPage:
        return LineStep(view_.VisibleLines());
    case Motion::StartOfLine:
        return start;
    case Motion::EndOfLine:
        return end;
    case Motion::StartOfDocument:
        return 0;
    case Motion::EndOfDocument:
        return Store().Size();
    }
    // Reached by a value that no case names; the caret then stays put.
    return editor_.Caret();
}

// The start of the character before the caret: its two units when it lies outside the BMP.
qsizetype MemoControl::PreviousCodePoint() const
{
    const qsizetype caret = editor_.Caret();
    const QString& units = Store().Units();
    // With an emoji in units 4 and 5 and the caret at 6, this gives 4; deleting one unit would
    // leave half a surrogate pair. The test for 2 comes first to keep the indexes within the text.
    if (caret >= 2 && units[caret - 1].isLowSurrogate() && units[caret - 2].isHighSurrogate())
        return caret - 2;
    // At 0 this gives the caret itself, and DeleteTo then has nothing to remove.
    return std::max<qsizetype>(0, caret - 1);
}

// The position lines below the caret (above when negative) nearest the column aimed at.
qsizetype MemoControl::LineStep(qsizetype lines) const
{
    const qsizetype from = Store().LineAt(editor_.Caret());
    const qsizetype line = std::clamp<qsizetype>(from + lines, 0, Store().LineCount() - 1);
    if (line == from)
        return editor_.Caret();
    // xToCursor counts from the line's start and gives the line's end when the aim lies beyond its
    // text.
    return Store().LineStart(line) + view_.Layout(line).lineAt(0).xToCursor(editor_.GoalX().value_or(view_.CaretX()));
}

void MemoControl::SelectAll()
{
    editor_.Select(0, Store().Size());
    OfferSelection();
}

// Without a selection the clipboard keeps what it holds.
void MemoControl::Copy() const
{
    if (editor_.HasSelection())
        QGuiApplication::clipboard()->setText(editor_.SelectedText());
}

void MemoControl::Cut()
{
    // The copy must come first, as the selected text is gone after the cut.
    Copy();
    editor_.CutSelection();
}

void MemoControl::Paste()
{
    const QString text = vcl::WithLfBreaks(QGuiApplication::clipboard()->text());
    // An empty clipboard, or one without text, would otherwise replace the selection with nothing.
    if (!text.isEmpty())
        editor_.Paste(text);
}

void MemoControl::DeleteSelection() { editor_.ReplaceSelection(QString(), Kind::Deleting); }

void MemoControl::Undo() { editor_.Undo(); }

void MemoControl::Redo() { editor_.Redo(); }

void MemoControl::ContextMenu(QContextMenuEvent* event)
{
    const bool selected = editor_.HasSelection();
    QMenu menu(&view_.Widget());
    // The texts are looked up in the translations of Qt's own text controls, so they must match
    // Qt's source strings exactly, ampersands included.
    const auto add = [&menu](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu.addAction(QCoreApplication::translate("QWidgetTextControl", text), slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add("&Undo", QKeySequence::Undo, editor_.CanUndo(), [this] { Undo(); });
    add("&Redo", QKeySequence::Redo, editor_.CanRedo(), [this] { Redo(); });
    menu.addSeparator();
    add("Cu&t", QKeySequence::Cut, selected, [this] { Cut(); });
    add("&Copy", QKeySequence::Copy, selected, [this] { Copy(); });
    add("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(); });
    // No key beside it, as in Qt's own text controls: the Delete key deletes a character too.
    add("Delete", QKeySequence::UnknownKey, selected, [this] { DeleteSelection(); });
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, Store().Size() > 0, [this] { SelectAll(); });
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

// Const, so that changes have to go through editor_ and its history.
const LineStore& MemoControl::Store() const { return editor_.Store(); }

}  // namespace vcl
