/*
 * Keeps undo and redo as one list of steps split at done_: the steps before it can be undone,
 * those from it on can be redone. Recording cuts off the redoable tail, then joins the change to
 * the last step or adds a new one. Undo and redo only move the split and hand back the step, which
 * the caller applies to the text.
 */
#include "vcl/ChangeHistory.h"

namespace vcl {

void ChangeHistory::Record(UndoRecord change, Kind kind)
{
    steps_.resize(done_);
    if (!Merged(change, kind))
        steps_.push_back({std::move(change), kind});
    done_ = steps_.size();
    merging_ = kind != Kind::Single;
}

bool ChangeHistory::Merged(const UndoRecord& change, Kind kind)
{
    if (!merging_ || steps_.empty() || steps_.back().kind != kind)
        return false;
    UndoRecord& last = steps_.back().change;
    switch (kind) {
    case Kind::Typing:
    case Kind::Appending:
        if (!change.removed.isEmpty() || change.position != last.position + last.inserted.size())
            return false;
        last.inserted += change.inserted;
        return true;
    case Kind::Deleting:
        if (!change.inserted.isEmpty() || !last.inserted.isEmpty())
            return false;
        if (change.position == last.position) {  // Delete: the next units
            last.removed += change.removed;
            return true;
        }
        // With last.position 5, one unit removed at 4 gives 4 + 1 == 5: it goes in front, and the
        // step now starts at 4.
        if (change.position + change.removed.size() == last.position) {  // Backspace: the units before
            last.removed.prepend(change.removed);
            last.position = change.position;
            return true;
        }
        return false;
    case Kind::Single:
        return false;
    }
    return false;
}

// CanUndo() must hold, as done_ is unsigned and 0 would wrap. The reference lasts only until the
// history is next recorded to or cleared.
const UndoRecord& ChangeHistory::Undo()
{
    merging_ = false;
    return steps_[--done_].change;
}

const UndoRecord& ChangeHistory::Redo()
{
    merging_ = false;
    return steps_[done_++].change;
}

void ChangeHistory::Clear()
{
    steps_.clear();
    done_ = 0;
    merging_ = false;
}

}  // namespace vcl
