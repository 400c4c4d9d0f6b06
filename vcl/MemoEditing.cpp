/*
 * Handles what the user does to a memo through keys, input method, mouse, clipboard and context
 * menu. Edits narrow to ReplaceRange, which records the change, and then Apply, which alters the
 * store and refreshes layouts, view and accessibility; Undo and Redo enter at Apply, so they
 * record nothing new. Caret moves end in SetCaret, which also clears the column aimed at and seals
 * the history. The selection is the span between caret_ and anchor_, in either order, and is empty
 * when they are equal.
 */
#include "vcl/Memo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <optional>

#include "vcl/LineStore.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;

}  // namespace

bool TMemo::event(QEvent* event)
{
    // The keys the memo handles itself outrank the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Accepting the override makes Qt deliver the key as an ordinary press; otherwise a window
        // shortcut on the same key would take it. Returning true serves both cases, as the answer
        // lies in the event's accepted flag.
        if ((plain && !key->text().isEmpty() && key->text().front().isPrint()) || key == QKeySequence::Undo
            || key == QKeySequence::Redo || key == QKeySequence::Copy || key == QKeySequence::Cut
            || key == QKeySequence::Paste || key == QKeySequence::SelectAll)
            event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// Refusing to move the focus lets Qt pass the Tab key on to keyPressEvent, where HandleCommandKey
// types it.
bool TMemo::focusNextPrevChild(bool next) { return !wantTabs_ && QAbstractScrollArea::focusNextPrevChild(next); }

void TMemo::keyPressEvent(QKeyEvent* event)
{
    if (HandleCommandKey(event) || HandleMoveKey(event)) {
        event->accept();
        RestartBlink();
        return;
    }
    event->ignore();
}

bool TMemo::HandleCommandKey(QKeyEvent* event)
{
    // Shift does not count against plain, so capitals are typed and Shift with Backspace still
    // deletes.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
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
        ReplaceSelection(QStringLiteral("\n"), Kind::Single);
    else if (const std::optional<Motion> reach = DeletionReach(event, plain)) {
        // Without a selection, a deletion key takes what the matching move passes over.
        if (caret_ == anchor_)
            anchor_ = Target(*reach);
        // With the caret at 5 after a simple letter, Backspace puts the anchor at 4 and the unit
        // between them goes. At the start of the text the target is the caret itself, the span
        // stays empty and ReplaceRange does nothing.
        DeleteSelection();
    } else if (plain && event->key() == Qt::Key_Tab)
        ReplaceSelection(QStringLiteral("\t"), Kind::Typing);
    else if (plain && !event->text().isEmpty() && event->text().front().isPrint())
        ReplaceSelection(vcl::WithLfBreaks(event->text()), Kind::Typing);
    else
        return false;
    return true;
}

std::optional<TMemo::Motion> TMemo::DeletionReach(QKeyEvent* event, bool plain)
{
    if (event == QKeySequence::DeleteStartOfWord)
        return Motion::PreviousWord;
    if (event == QKeySequence::DeleteEndOfWord)
        return Motion::NextWord;
    if (event->key() == Qt::Key_Backspace && plain)
        return Motion::PreviousChar;
    if (event == QKeySequence::Delete)
        return Motion::NextChar;
    return std::nullopt;
}

bool TMemo::HandleMoveKey(QKeyEvent* event)
{
    struct MoveKey {
        QKeySequence::StandardKey key;
        Motion motion;
        bool select;
    };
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

void TMemo::Move(Motion motion, bool select)
{
    const bool vertical = motion == Motion::PreviousLine || motion == Motion::NextLine || motion == Motion::PreviousPage
        || motion == Motion::NextPage;
    // The goal is measured at the first vertical move and must be set before Target, since
    // LineStep reads it. SetCaret resets it to -1, so the copy in goal is put back afterwards:
    // from x 300, stepping down over a line only 50 wide still lands near 300 on the next long
    // one.
    if (vertical && goalX_ < 0)
        goalX_ = CaretX();
    const qreal goal = goalX_;
    // Left and right end a selection at its own edge.
    qsizetype target = Target(motion);
    if (!select && caret_ != anchor_ && (motion == Motion::PreviousChar || motion == Motion::NextChar))
        target = motion == Motion::PreviousChar ? SelectionStart() : SelectionEnd();
    // A page turns the view with the caret, which keeps its place on the screen.
    if (motion == Motion::PreviousPage || motion == Motion::NextPage) {
        QScrollBar& bar = *verticalScrollBar();
        // The bar counts lines and moves by as many as LineStep moves the caret. It must move
        // before SetCaret, which would otherwise scroll just far enough to show the caret.
        bar.setValue(bar.value() + (motion == Motion::NextPage ? VisibleLines() : -VisibleLines()));
    }
    SetCaret(target, select);
    if (vertical)
        goalX_ = goal;
    if (select)
        OfferSelection();
}

qsizetype TMemo::Target(Motion motion) const
{
    const qsizetype line = store_.LineAt(caret_);
    const qsizetype start = store_.LineStart(line);
    const qsizetype end = start + store_.LineLength(line);
    const QTextLayout& layout = Layout(line);
    const int column = static_cast<int>(caret_ - start);
    switch (motion) {
    case Motion::PreviousChar:
        // At the start of a line the step back crosses the LF to the end of the line before, and
        // the start of the text holds it at 0. Inside a line the layout picks the next place a
        // caret may stand, so it does not land inside a composed character.
        return caret_ == start ? std::max<qsizetype>(0, caret_ - 1) : start + layout.previousCursorPosition(column);
    case Motion::NextChar:
        return caret_ == end ? std::min(store_.Size(), caret_ + 1) : start + layout.nextCursorPosition(column);
    case Motion::PreviousWord:
        return caret_ == start ? std::max<qsizetype>(0, caret_ - 1)
                               : start + layout.previousCursorPosition(column, QTextLayout::SkipWords);
    case Motion::NextWord:
        return caret_ == end ? std::min(store_.Size(), caret_ + 1)
                             : start + layout.nextCursorPosition(column, QTextLayout::SkipWords);
    case Motion::PreviousLine:
        return LineStep(-1);
    case Motion::NextLine:
        return LineStep(1);
    case Motion::PreviousPage:
        return LineStep(-VisibleLines());
    case Motion::NextPage:
        return LineStep(VisibleLines());
    case Motion::StartOfLine:
        return start;
    case Motion::EndOfLine:
        return end;
    case Motion::StartOfDocument:
        return 0;
    case Motion::EndOfDocument:
        return store_.Size();
    }
    return caret_;
}

// The position lines below the caret (above when negative) nearest the column aimed at.
qsizetype TMemo::LineStep(qsizetype lines) const
{
    const qsizetype from = store_.LineAt(caret_);
    const qsizetype line = std::clamp<qsizetype>(from + lines, 0, store_.LineCount() - 1);
    if (line == from)
        return caret_;
    return store_.LineStart(line) + Layout(line).lineAt(0).xToCursor(goalX_);
}

void TMemo::SetCaret(qsizetype position, bool select)
{
    caret_ = position;
    // When selecting, the anchor is left as the caller set it, so Select, SelectAll and the double
    // click place anchor_ first.
    if (!select)
        anchor_ = position;
    goalX_ = -1;
    // Apply sets the caret without coming through here, so moving the caret seals the history
    // while typing does not.
    history_.Seal();
    EnsureCaretVisible();
    viewport()->update();
    accessibleEvents_.CaretMoved(caret_, anchor_);
}

void TMemo::Select(qsizetype anchor, qsizetype caret)
{
    anchor_ = anchor;
    SetCaret(caret, true);
}

void TMemo::ReplaceText(qsizetype position, qsizetype length, const QString& text)
{
    ReplaceRange(position, length, text, Kind::Single);
}

void TMemo::SelectAll()
{
    anchor_ = 0;
    SetCaret(store_.Size(), true);
    OfferSelection();
}

QString TMemo::SelectedText() const { return store_.Slice(SelectionStart(), SelectionEnd() - SelectionStart()); }

void TMemo::Copy() const
{
    if (caret_ != anchor_)
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TMemo::Cut()
{
    Copy();
    DeleteSelection();
}

void TMemo::Paste()
{
    const QString text = vcl::WithLfBreaks(QGuiApplication::clipboard()->text());
    // Empty clipboard text must stop here: replacing with nothing would delete the selection.
    if (!text.isEmpty())
        ReplaceSelection(text, Kind::Single);
}

void TMemo::DeleteSelection() { ReplaceSelection(QString(), Kind::Deleting); }

void TMemo::ReplaceSelection(const QString& text, vcl::ChangeHistory::Kind kind)
{
    ReplaceRange(SelectionStart(), SelectionEnd() - SelectionStart(), text, kind);
}

void TMemo::ReplaceRange(qsizetype position, qsizetype length, const QString& text, vcl::ChangeHistory::Kind kind)
{
    if (length == 0 && text.isEmpty())
        return;
    // Read before Apply overwrites it, since undo needs it back. Replacing ab at 5 with xyz
    // records 5, ab and xyz and puts the caret at 8; Undo then takes out 3 units at 5, puts ab
    // back and leaves the caret at 7.
    const QString removed = store_.Slice(position, length);
    history_.Record({position, removed, text}, kind);
    Apply(position, removed, text, position + text.size());
}

void TMemo::Apply(qsizetype position, const QString& removed, const QString& inserted, qsizetype caret)
{
    store_.Replace(position, removed.size(), inserted);
    // Layouts are kept by line number and would show old text, or another line's, if they outlived
    // the change, so they go before the caret is brought into view.
    ForgetLayouts();
    caret_ = anchor_ = caret;
    goalX_ = -1;
    EnsureCaretVisible();
    viewport()->update();
    accessibleEvents_.TextChanged(position, removed, inserted, caret_, anchor_);
}

void TMemo::Undo()
{
    if (!history_.CanUndo())
        return;
    const vcl::TextChange& change = history_.Undo();
    Apply(change.position, change.inserted, change.removed, change.position + change.removed.size());
}

void TMemo::Redo()
{
    if (!history_.CanRedo())
        return;
    const vcl::TextChange& change = history_.Redo();
    Apply(change.position, change.removed, change.inserted, change.position + change.inserted.size());
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The replacement range counts from the caret: with the caret at 10, a start of -3 and a
        // length of 3 give 7 to 10. A selection outranks it and is replaced in its stead.
        if (event->replacementLength() > 0 && caret_ == anchor_) {
            anchor_ = std::clamp<qsizetype>(caret_ + event->replacementStart(), 0, store_.Size());
            caret_ = std::clamp<qsizetype>(anchor_ + event->replacementLength(), 0, store_.Size());
        }
        ReplaceSelection(vcl::WithLfBreaks(event->commitString()), Kind::Typing);
    }
    // The text being composed shows at the caret, underlined, until it is committed.
    preedit_ = event->preeditString();
    // Composed text stays outside the store, so it reaches neither the history nor the
    // accessibility events. Its caret stands at the end unless the event carries a Cursor
    // attribute.
    preeditCaret_ = preedit_.size();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCaret_ = attribute.start;
    }
    ForgetLayouts();
    viewport()->update();
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = store_.LineAt(caret_);
    const qsizetype start = store_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return CaretRect(caret_);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(caret_ - start);
    case Qt::ImAnchorPosition:
        // The surrounding text is the caret's line alone, so positions count from its start. With
        // the line running from 20 to 28, an anchor at 5 is held to 20 and reported as 0.
        return static_cast<int>(std::clamp(anchor_, start, start + store_.LineLength(line)) - start);
    case Qt::ImSurroundingText:
        return store_.Line(line).toString();
    case Qt::ImCurrentSelection:
        return SelectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TMemo::mousePressEvent(QMouseEvent* event)
{
    // The middle button pastes what another window last selected, where the systems keep that.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The caret is placed without selecting, so the paste goes in at the pointer and replaces
        // nothing.
        SetCaret(PositionAt(event->position().toPoint()), false);
        const QString text = vcl::WithLfBreaks(QGuiApplication::clipboard()->text(QClipboard::Selection));
        if (!text.isEmpty())
            ReplaceSelection(text, Kind::Single);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    SetCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    RestartBlink();
}

void TMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        SetCaret(PositionAt(event->position().toPoint()), true);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OfferSelection();
}

void TMemo::OfferSelection() const
{
    if (caret_ != anchor_ && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
}

// Selects the word under the pointer, as the text's word boundaries give it.
void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = PositionAt(event->position().toPoint());
    const qsizetype line = store_.LineAt(position);
    const qsizetype start = store_.LineStart(line);
    const QString text = store_.Line(line).toString();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(static_cast<qsizetype>(position - start));
    // A word that starts at position is taken from there; stepping back would reach the boundary
    // before it. In "ab cd", 3 stays 3, while 4 steps back to 3.
    const qsizetype from = words.isAtBoundary() && words.boundaryReasons() & QTextBoundaryFinder::StartOfItem
        ? words.position()
        : words.toPreviousBoundary();
    // toPreviousBoundary may have moved the finder, so it is set again before looking ahead.
    words.setPosition(static_cast<qsizetype>(position - start));
    const qsizetype to = words.toNextBoundary();
    anchor_ = start + std::max<qsizetype>(0, from);
    // At the line's end no boundary follows and the finder gives -1, which stands for that end; on
    // an empty line anchor and caret meet and nothing is selected.
    SetCaret(to < 0 ? start + text.size() : start + to, true);
    OfferSelection();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event)
{
    const bool selected = caret_ != anchor_;
    QMenu menu(this);
    const auto add = [&menu](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        // The translation context is the one Qt uses for its own text controls, so the labels come
        // from Qt's translations where those are installed.
        QAction* action = menu.addAction(QCoreApplication::translate("QWidgetTextControl", text), slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add("&Undo", QKeySequence::Undo, history_.CanUndo(), [this] { Undo(); });
    add("&Redo", QKeySequence::Redo, history_.CanRedo(), [this] { Redo(); });
    menu.addSeparator();
    add("Cu&t", QKeySequence::Cut, selected, [this] { Cut(); });
    add("&Copy", QKeySequence::Copy, selected, [this] { Copy(); });
    add("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(); });
    add("Delete", QKeySequence::Delete, selected, [this] { DeleteSelection(); });
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, store_.Size() > 0, [this] { SelectAll(); });
    // exec returns only once the menu has closed, so the local menu and the captures of this last
    // as long as they are needed.
    menu.exec(event->globalPos());
}
