/*
 * Records edits as steps that can be undone and redone, with done_ marking the border between the
 * two. Neighbouring edits of one kind fuse through Merged as long as merging_ is set, which Record
 * does for every kind but Single, and which Undo, Redo and Clear reset.
 */
#include "vcl/EditHistory.h"

namespace vcl {

void EditHistory::Record(TextEdit edit, Kind kind)
{
    steps_.resize(done_);
    if (!Merged(edit, kind))
        steps_.push_back({std::move(edit), kind});
    done_ = steps_.size();
    merging_ = kind != Kind::Single;
}

bool EditHistory::Merged(const TextEdit& edit, Kind kind)
{
    if (!merging_ || steps_.empty() || steps_.back().kind != kind)
        return false;
    TextEdit& last = steps_.back().edit;
    switch (kind) {
    case Kind::Typing:
    case Kind::Appending:
        // Typing a at 5 and b at 6 fits, as 6 == 5 + 1, and leaves one step ab at 5.
        if (!edit.removed.isEmpty() || edit.position != last.position + last.inserted.size())
            return false;
        last.inserted += edit.inserted;
        return true;
    case Kind::Deleting:
        if (!edit.inserted.isEmpty() || !last.inserted.isEmpty())
            return false;
        if (edit.position == last.position) {  // Delete: the next units
            last.removed += edit.removed;
            return true;
        }
        if (edit.position + edit.removed.size() == last.position) {  // Backspace: the units before
            last.removed.prepend(edit.removed);
            last.position = edit.position;
            return true;
        }
        return false;
    case Kind::Single:
        return false;
    }
    return false;
}

const TextEdit& EditHistory::Undo()
{
    merging_ = false;
    return steps_[--done_].edit;
}

const TextEdit& EditHistory::Redo()
{
    merging_ = false;
    // The reference points into steps_, so use it before the next Record or Clear.
    return steps_[done_++].edit;
}

void EditHistory::Clear()
{
    steps_.clear();
    done_ = 0;
    merging_ = false;
}

}  // namespace vcl
