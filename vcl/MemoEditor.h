#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "vcl/ChangeHistory.h"
#include "vcl/LineStore.h"

namespace vcl {

// What one call of the editor changed, told once, when the text, the caret and the selection
// already stand as they now are. Positions count UTF-16 units of the text with LF breaks.
struct MemoChange {
    // At position, removed gave way to inserted units, which the store now holds there; no
    // units either way when only the caret or the selection moved.
    qsizetype position = 0;
    QString removed;
    qsizetype inserted = 0;
    // The text was replaced whole (SetText, Clear): removed is all the text there was.
    bool whole = false;
    // Lines the program appended (AppendLine), told together as one insertion at the end.
    bool appended = false;
    // One line the program appended, which is told again with the others of its batch when the
    // observer asks (MemoEditor::TellAppended), as it next refreshes; nothing else is set.
    bool pending = false;
    qsizetype oldCaret = 0;
    qsizetype oldAnchor = 0;
    qsizetype caret = 0;
    qsizetype anchor = 0;

    bool TextChanged() const { return !removed.isEmpty() || inserted > 0; }
    bool CaretMoved() const { return caret != oldCaret; }
    bool SelectionChanged() const;
};

// Whoever shows the editor: told of every change once, and of each appended line at once, as a
// pending change, so that it can ask for the batch (MemoEditor::TellAppended) when it next refreshes.
class MemoObserver {
public:
    virtual void Changed(const MemoChange& change) = 0;

protected:
    ~MemoObserver() = default;
};

// The memo's text, its undo history, the caret and the anchor of the selection, and the column
// that up and down aim at, without a widget. Every change of any of them goes through here.
// What depends on the layout (where a word or the line below begins) the widget works out and
// hands over as positions.
class MemoEditor {
public:
    explicit MemoEditor(MemoObserver& observer) : observer_(observer) {}
    MemoEditor(const MemoEditor&) = delete;
    MemoEditor& operator=(const MemoEditor&) = delete;

    const LineStore& Store() const { return store_; }
    qsizetype Caret() const { return caret_; }
    qsizetype Anchor() const { return anchor_; }
    qsizetype SelectionStart() const { return std::min(caret_, anchor_); }
    qsizetype SelectionEnd() const { return std::max(caret_, anchor_); }
    bool HasSelection() const { return caret_ != anchor_; }
    QString SelectedText() const { return store_.Slice(SelectionStart(), SelectionEnd() - SelectionStart()); }
    // The x that up and down keep aiming at across shorter lines, once a vertical move set it.
    std::optional<qreal> GoalX() const { return goalX_; }
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }

    // The program's text, whose breaks are LF already: no step to undo, so the history starts
    // afresh, and the caret goes to the start.
    void SetText(QString text);
    // Appends line (any breaks) and a line break; after the user's own changes, the lines
    // appended in a row are one step to undo. Observers hear of them in TellAppended. A caret or
    // an anchor at the end stays at the end, as another editor's caret at the end would.
    void AppendLine(QStringView line);
    // Tells the observer of the lines appended since it was last told, as one change. Every
    // other change tells them first.
    void TellAppended();

    // Replaces length units at position with text (LF breaks); the caret goes after it.
    void Replace(qsizetype position, qsizetype length, const QString& text, ChangeHistory::Kind kind);
    // The same as a step of its own, made from outside (an assistive technology): the caret and
    // the anchor keep their places in the text, as another editor's caret would; each moves with
    // the text after the change, or at its start.
    void ReplaceAround(qsizetype position, qsizetype length, const QString& text);
    void ReplaceSelection(const QString& text, ChangeHistory::Kind kind);
    // Deletes the selection or, without one, what lies between the caret and target.
    void DeleteTo(qsizetype target);
    // Cut and paste are steps of their own, never joined to the typing or deleting around them.
    void CutSelection() { ReplaceSelection(QString(), ChangeHistory::Kind::Single); }
    void Paste(const QString& text) { ReplaceSelection(text, ChangeHistory::Kind::Single); }
    void Undo();
    void Redo();

    // Puts the caret at position; select keeps the anchor where it is.
    void MoveCaret(qsizetype position, bool select);
    // The same, for a move up or down that keeps aiming at goalX.
    void MoveCaretAiming(qsizetype position, bool select, qreal goalX);
    void Select(qsizetype anchor, qsizetype caret);

private:
    // Replace, with the caret and the anchor put where the caller says.
    void ReplaceAndPlace(qsizetype position, qsizetype length, const QString& text, ChangeHistory::Kind kind,
        qsizetype anchor, qsizetype caret);
    void Apply(qsizetype position, qsizetype length, const QString& text, QString removed);
    void Apply(
        qsizetype position, qsizetype length, const QString& text, QString removed, qsizetype anchor, qsizetype caret);
    void Place(qsizetype anchor, qsizetype caret);
    MemoChange Unchanged() const;

    MemoObserver& observer_;
    LineStore store_;
    ChangeHistory history_;
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    std::optional<qreal> goalX_;
    std::optional<qsizetype> appendedFrom_;  // where the lines not yet told began
    qsizetype appendedCaret_ = 0;  // the caret and the anchor before them
    qsizetype appendedAnchor_ = 0;
};

}  // namespace vcl
