#pragma once

#include <QString>
#include <vector>

namespace vcl {

// One change of a text as the history keeps it to undo: at position, removed was replaced by
// inserted.
struct UndoRecord {
    qsizetype position;
    QString removed;
    QString inserted;
};

// The undo and redo steps of a text. A step may gather several changes of one kind in a row,
// so that a typed word or a run of appended lines goes back in one undo.
class ChangeHistory {
public:
    enum class Kind {
        Single,  // a step of its own (paste, cut, Enter)
        Typing,  // joins the typing just before it
        Deleting,  // joins the deleting just before it, either way
        Appending,  // joins the text appended just before it
    };

    bool Empty() const { return steps_.empty(); }
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }

    // Drops whatever could be redone.
    void Record(UndoRecord change, Kind kind);
    // The next change starts a step of its own, whatever its kind.
    void Seal() { merging_ = false; }
    // The step to take back: apply it in reverse.
    const UndoRecord& Undo();
    // The step to apply again.
    const UndoRecord& Redo();
    void Clear();

private:
    bool Merged(const UndoRecord& change, Kind kind);

    struct Step {
        UndoRecord change;
        Kind kind;
    };
    std::vector<Step> steps_;
    std::size_t done_ = 0;
    bool merging_ = false;
};

}  // namespace vcl
