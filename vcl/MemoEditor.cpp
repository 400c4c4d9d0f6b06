/*
 * Carries out edits and caret moves on the stored text and reports them to an observer. An edit is
 * recorded in the history, applied to the store, and then told with the old and new caret and
 * anchor. Appended lines are gathered instead: the observer first hears that something is pending,
 * and the whole run is described by TellAppended. Other edits and moves call that first, so the
 * observer gets changes in the order they happened, with positions that fit the text.
 */
#include "vcl/MemoEditor.h"

#include <utility>

namespace vcl {

// Compares the spans, not their direction: anchor 2 with caret 5 covers the same text as anchor 5
// with caret 2. A caret moving without a selection before or after does not count.
bool MemoChange::SelectionChanged() const
{
    const bool hadSelection = oldCaret != oldAnchor;
    const bool hasSelection = caret != anchor;
    if (!hadSelection && !hasSelection)
        return false;
    return std::min(caret, anchor) != std::min(oldCaret, oldAnchor)
        || std::max(caret, anchor) != std::max(oldCaret, oldAnchor) || hadSelection != hasSelection;
}

void MemoEditor::SetText(QString text)
{
    // Must come before Assign, since the length of the appended run is measured from the store's
    // current size.
    TellAppended();
    MemoChange change = Unchanged();
    // A shallow copy: the old text is freed once the observer has seen it.
    change.removed = store_.Units();
    change.whole = true;
    store_.Assign(std::move(text));
    // The recorded positions belong to the old text and would not fit the new one.
    history_.Clear();
    caret_ = anchor_ = 0;
    goalX_.reset();
    change.inserted = store_.Size();
    change.caret = change.anchor = 0;
    observer_.Changed(change);
}

void MemoEditor::AppendLine(QStringView line)
{
    const qsizetype at = store_.Size();
    // The first line of a run notes where it began and where the caret was; later lines leave that
    // alone.
    if (!appendedFrom_) {
        appendedFrom_ = at;
        appendedCaret_ = caret_;
        appendedAnchor_ = anchor_;
    }
    // The text ends in an empty line after each append: "ab" with "c" added becomes "ab\nc\n", and
    // adding "d" then needs no break before it.
    if (store_.LineLength(store_.LineCount() - 1) != 0)
        store_.Append(u"\n");
    if (line.contains(u'\r'))
        store_.Append(WithLfBreaks(line));
    else
        store_.Append(line);
    store_.Append(u"\n");
    // A caret at the very end follows the new text, and one elsewhere stays. The anchor is tested
    // separately, so a selection with one end there grows.
    if (caret_ == at)
        caret_ = store_.Size();
    if (anchor_ == at)
        anchor_ = store_.Size();
    // Lines added while there is no history stay out of it, so that what the user types
    // afterwards is the first step.
    if (!history_.Empty())
        history_.Record({at, QString(), store_.Slice(at, store_.Size() - at)}, ChangeHistory::Kind::Appending);
    // Carries no positions; it just announces that a report will follow.
    MemoChange pending;
    pending.pending = true;
    observer_.Changed(pending);
}

void MemoEditor::TellAppended()
{
    if (!appendedFrom_)
        return;
    MemoChange change = Unchanged();
    change.oldCaret = appendedCaret_;
    change.oldAnchor = appendedAnchor_;
    change.position = *appendedFrom_;
    // Holds for a run of any number of lines, as nothing else may change the text before the run
    // is told.
    change.inserted = store_.Size() - *appendedFrom_;
    change.appended = true;
    // Cleared before the observer is called, so that a call from it back into the editor does not
    // report the run again.
    appendedFrom_.reset();
    observer_.Changed(change);
}

void MemoEditor::Replace(qsizetype position, qsizetype length, const QString& text, ChangeHistory::Kind kind)
{
    const qsizetype after = position + text.size();
    ReplaceAndPlace(position, length, text, kind, after, after);
}

// Keeps caret and anchor with the text around the change. When 3 units at 4 become 5, a place at 2
// stays, 10 becomes 12, and 5, inside the replaced text, goes to its end at 9.
void MemoEditor::ReplaceAround(qsizetype position, qsizetype length, const QString& text)
{
    const auto kept = [&](qsizetype place) {
        if (place < position)
            return place;
        return place >= position + length ? place - length + text.size() : position + text.size();
    };
    ReplaceAndPlace(position, length, text, ChangeHistory::Kind::Single, kept(anchor_), kept(caret_));
}

void MemoEditor::ReplaceAndPlace(qsizetype position, qsizetype length, const QString& text, ChangeHistory::Kind kind,
    qsizetype anchor, qsizetype caret)
{
    TellAppended();
    // An edit that changes nothing leaves no undo step and tells nobody.
    if (length == 0 && text.isEmpty())
        return;
    // Taken before the store changes. The history gets its copy first, because the next call moves
    // the string away.
    QString removed = store_.Slice(position, length);
    history_.Record({position, removed, text}, kind);
    Apply(position, length, text, std::move(removed), anchor, caret);
}

void MemoEditor::ReplaceSelection(const QString& text, ChangeHistory::Kind kind)
{
    Replace(SelectionStart(), SelectionEnd() - SelectionStart(), text, kind);
}

void MemoEditor::DeleteTo(qsizetype target)
{
    // The target may lie on either side of the caret: from 5, a target of 3 removes units 3 and 4.
    const qsizetype from = HasSelection() ? SelectionStart() : std::min(caret_, target);
    const qsizetype to = HasSelection() ? SelectionEnd() : std::max(caret_, target);
    Replace(from, to - from, QString(), ChangeHistory::Kind::Deleting);
}

void MemoEditor::Undo()
{
    TellAppended();
    if (!history_.CanUndo())
        return;
    const UndoRecord& step = history_.Undo();
    // Swaps the two texts of the step. If "abc" replaced "x" at 4, this puts "x" back over 3 units
    // and leaves the caret at 5. Apply records nothing, so undoing adds no step of its own.
    Apply(step.position, step.inserted.size(), step.removed, step.inserted);
}

void MemoEditor::Redo()
{
    TellAppended();
    if (!history_.CanRedo())
        return;
    const UndoRecord& step = history_.Redo();
    Apply(step.position, step.removed.size(), step.inserted, step.removed);
}

void MemoEditor::Apply(qsizetype position, qsizetype length, const QString& text, QString removed)
{
    const qsizetype after = position + text.size();
    Apply(position, length, text, std::move(removed), after, after);
}

// The store, caret and anchor are all updated before the observer is called, so it sees the
// finished state. Callers see to the history themselves.
void MemoEditor::Apply(
    qsizetype position, qsizetype length, const QString& text, QString removed, qsizetype anchor, qsizetype caret)
{
    MemoChange change = Unchanged();
    change.position = position;
    change.removed = std::move(removed);
    change.inserted = text.size();
    store_.Replace(position, length, text);
    caret_ = caret;
    anchor_ = anchor;
    goalX_.reset();
    change.caret = caret;
    change.anchor = anchor;
    observer_.Changed(change);
}

void MemoEditor::MoveCaret(qsizetype position, bool select)
{
    TellAppended();
    goalX_.reset();
    Place(select ? anchor_ : position, position);
}

void MemoEditor::MoveCaretAiming(qsizetype position, bool select, qreal goalX)
{
    TellAppended();
    goalX_ = goalX;
    Place(select ? anchor_ : position, position);
}

void MemoEditor::Select(qsizetype anchor, qsizetype caret)
{
    TellAppended();
    goalX_.reset();
    Place(anchor, caret);
}

// A move ends the step being typed or deleted, even one that leaves the caret where it was.
void MemoEditor::Place(qsizetype anchor, qsizetype caret)
{
    history_.Seal();
    // The step is sealed by now, but a move to the same place is not reported.
    if (anchor == anchor_ && caret == caret_)
        return;
    MemoChange change = Unchanged();
    anchor_ = anchor;
    caret_ = caret;
    change.anchor = anchor;
    change.caret = caret;
    observer_.Changed(change);
}

// A starting point whose old and new places agree. It has to be taken before caret_ or anchor_
// changes, or the old places are lost.
MemoChange MemoEditor::Unchanged() const
{
    MemoChange change;
    change.oldCaret = change.caret = caret_;
    change.oldAnchor = change.anchor = anchor_;
    return change;
}

}  // namespace vcl
