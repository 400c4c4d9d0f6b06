#pragma once

#include <QBasicTimer>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QVariant>
#include <optional>
#include <utility>

class QContextMenuEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QAbstractScrollArea;
class QTimerEvent;

namespace vcl {

class LineStore;
class MemoEditor;

// The widget that shows the control's editor: where its lines are laid out, where a point or a
// position falls in them, and the widget itself, which menus, drags and timers belong to.
class MemoView {
public:
    virtual QAbstractScrollArea& Widget() = 0;
    // The line laid out, kept until the text, the font or the tab stops change.
    virtual const QTextLayout& Layout(qsizetype line) const = 0;
    virtual void ForgetLayouts() = 0;
    virtual int VisibleLines() const = 0;
    // The caret's x within its line's layout.
    virtual qreal CaretX() const = 0;
    // The caret's rectangle, in the viewport's coordinates, as it stands at position.
    virtual QRect CaretRect(qsizetype position) const = 0;
    // Where the caret is drawn: within what is being composed, where the input method puts it.
    virtual QRect DrawnCaretRect() const = 0;
    // The position nearest point, in the viewport's coordinates.
    virtual qsizetype PositionAt(QPoint point) const = 0;
    virtual void EnsureCaretVisible() = 0;
    // Scrolls the fewest lines and pixels that bring column of line, as laid out, into view.
    virtual void ShowColumn(qsizetype line, qsizetype column) = 0;
    virtual void RestartBlink() = 0;
    // Tells the input method that the caret, the selection or the composition moved.
    virtual void UpdateMicroFocus() = 0;

protected:
    ~MemoView() = default;
};

// The memo's control, without a widget of its own: it turns the keys, the mouse, drags, the
// input method and the context menu into the editor's changes, and holds what an input method
// is composing. Its view (TMemo) lays out, draws and scrolls, and hands it every such event;
// where a key or a click lands depends on the view's layout, which it asks the view for.
class MemoControl {
public:
    MemoControl(MemoView& view, MemoEditor& editor) : view_(view), editor_(editor) {}
    MemoControl(const MemoControl&) = delete;
    MemoControl& operator=(const MemoControl&) = delete;

    // The events, each as the view's handler of the same name receives it.
    // true for a shortcut override, which the keys the memo handles itself win.
    bool OverrideShortcut(QEvent* event);
    void KeyPress(QKeyEvent* event);
    void InputMethod(QInputMethodEvent* event);
    // An invalid QVariant for a query the widget answers as any widget does.
    QVariant InputMethodQuery(Qt::InputMethodQuery query) const;
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void MouseDoubleClick(QMouseEvent* event);
    void ContextMenu(QContextMenuEvent* event);
    void DragEnter(QDragEnterEvent* event);
    void DragMove(QDragMoveEvent* event);
    void DragLeave();
    void Drop(QDropEvent* event);
    void FocusIn() { committedOnRequest_.reset(); }
    // true when the timer is one of the control's (a triple-click's wait, the auto-scroll).
    bool Timer(QTimerEvent* event);

    // What the user's keys, mouse and context menu reach.
    void Undo();
    void Redo();
    void Cut();
    void Copy() const;
    void Paste();
    void SelectAll();

    // What the view draws of it.
    // What an input method is composing at the caret, and the caret's place in it.
    const QString& Preedit() const { return preedit_; }
    qsizetype PreeditCaret() const { return preeditCaret_; }
    // How the input method asks its segments to be drawn (the one being converted, the others),
    // from the start of the composition; none asked: all of it underlined.
    const QList<QTextLayout::FormatRange>& PreeditFormats() const { return preeditFormats_; }
    // Where what is dragged over the memo would land.
    std::optional<qsizetype> DropCaret() const { return dropCaret_; }

private:
    enum class Motion {
        PreviousChar,
        NextChar,
        PreviousWord,
        NextWord,
        PreviousLine,
        NextLine,
        PreviousPage,
        NextPage,
        StartOfLine,
        EndOfLine,
        StartOfDocument,
        EndOfDocument,
    };

    const LineStore& Store() const;

    // The keys and the commands, turned into the editor's changes.
    void DeleteSelection();
    bool HandleCommandKey(QKeyEvent* event);
    bool HandleMoveKey(QKeyEvent* event);
    static std::optional<Motion> DeletionReach(QKeyEvent* event, bool plain);
    void Move(Motion motion, bool select);
    qsizetype Target(Motion motion) const;
    qsizetype LineStep(qsizetype lines) const;
    qsizetype PreviousCodePoint() const;
    // Hands the selection to the system's selection clipboard, where it keeps one.
    void OfferSelection() const;

    // The mouse.
    bool OnSelection(QPoint point) const;
    enum class ClickUnit { Word, Line };
    std::pair<qsizetype, qsizetype> UnitAt(ClickUnit unit, qsizetype position) const;
    void SelectTo(qsizetype position);
    void DragSelection();
    // Lets the input method take what it composes into the text, before the caret leaves it.
    void CommitPreedit();
    // Brings what is being composed, and the caret within it, into view.
    void ShowComposition();
    std::optional<int> PreeditOffsetAt(QPoint point) const;
    int PastEdge(QRect view) const;
    void AutoScroll();
    void ShowDropCaret(std::optional<qsizetype> position);

    MemoView& view_;
    MemoEditor& editor_;
    QString preedit_;
    qsizetype preeditCaret_ = 0;
    QList<QTextLayout::FormatRange> preeditFormats_;
    // What the memo just had committed when the user ended a composition (empty while it waits for
    // the input method's answer), which some input methods commit once more when reset right
    // after; the same text again, before anything else is composed or typed, is that second
    // commit and is dropped.
    std::optional<QString> committedOnRequest_;
    // A press within the double-click interval after a double-click, near its point, selects the line.
    QBasicTimer tripleClick_;
    QPoint tripleClickPoint_;
    // What a double- or triple-click selected, while its button is held.
    struct Clicked {
        ClickUnit unit;
        qsizetype start;
        qsizetype end;
    };
    std::optional<Clicked> clicked_;
    bool mightDrag_ = false;  // the button went down on the selection, which a drag would take along
    QPoint pressPoint_;
    QPoint pointer_;  // where the button went down or last moved, in the viewport
    QBasicTimer autoScroll_;  // while the pointer selects outside the view
    std::optional<qsizetype> dropCaret_;
};

}  // namespace vcl
