#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextLayout>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "rtl/UnicodeString.h"
#include "vcl/ChangeHistory.h"
#include "vcl/Controls.h"
#include "vcl/MemoAccessibleEvents.h"
#include "vcl/MemoControl.h"
#include "vcl/MemoEditor.h"
#include "vcl/MemoLines.h"

// The system messages a memo understands.
enum TMemoMessage : unsigned {
    // count stop values in dialog units, a quarter of the average character width each;
    // one value sets a stop at every multiple of it, none the default of 32;
    // several stops at their own places are not supported.
    EM_SETTABSTOPS = 0x00CB,
};

enum TScrollStyle {
    ssNone,
    ssBoth,  // both scroll bars always present
};

// A multi-line, editable text area whose lines end in line breaks. It holds its text whole
// and lays out only the lines in view, so taking many lines costs little more than their
// characters. Its text, caret and selection are a vcl::MemoEditor's, which tells it of every
// change in Changed; its keys, mouse, drags, input method and menu are a vcl::MemoControl's, to
// which each of its handlers hands the event.
class TMemo : public QAbstractScrollArea, public TControl, private vcl::MemoObserver, private vcl::MemoView {
public:
    explicit TMemo(QWidget* parent);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    void SetFont(const TFont& font) { setFont(ToQFont(font)); }
    void SetScrollBars(TScrollStyle style);
    // true: the Tab key types a tab character instead of moving the focus.
    void SetWantTabs(bool wantTabs) { wantTabs_ = wantTabs; }
    // Only false is supported: long lines scroll sideways.
    void SetWordWrap(bool wordWrap);

    // Sends the memo a system message; true when it was carried out.
    bool Perform(TMemoMessage message, std::size_t count, const std::uint32_t* values);

    TMemoLines* const Lines = &lines_;
    void Clear();
    // The whole text, lines separated by CR LF.
    UnicodeString Text() const;
    // CR LF, LF and CR each end a line.
    void SetText(const UnicodeString& text);

    // What the user's keys, mouse and context menu reach.
    void Undo() { control_.Undo(); }
    void Redo() { control_.Redo(); }
    bool CanUndo() const { return editor_.CanUndo(); }
    void Cut() { control_.Cut(); }
    void Copy() const { control_.Copy(); }
    void Paste() { control_.Paste(); }
    void SelectAll() { control_.SelectAll(); }
    QString SelectedText() const;
    // The caret's rectangle, in the viewport's coordinates, as it stands at position.
    QRect CaretRect(qsizetype position) const override;

    // The text, the caret and the selection, which assistive technologies read (vcl/MemoAccessible.h).
    const vcl::MemoEditor& Editor() const { return editor_; }

    // What they set, and ask for from the layout.
    // Selects from anchor to caret, both within the text, and brings the caret into view.
    void Select(qsizetype anchor, qsizetype caret);
    // Replaces length units at position with text, whose breaks are LF already: a step of its own to
    // undo. The caret and the selection keep their places in the text around it.
    void ReplaceText(qsizetype position, qsizetype length, const QString& text);
    // The box of the character at position in the viewport's coordinates, left to right whatever
    // the direction of its text; a line break's and the end's are a space wide, as a selected line
    // break shows. A position outside the text or the lines in view has none (a null rect): asking
    // costs nothing then, and lays out no line.
    QRect CharacterRect(qsizetype position) const;
    // The position nearest point, in the viewport's coordinates.
    qsizetype PositionAt(QPoint point) const override;
    // Scrolls the fewest lines and pixels that bring position into view.
    void ShowPosition(qsizetype position);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The one place that hears of every change of the text, the caret and the selection.
    void Changed(const vcl::MemoChange& change) override;
    void QueueRefresh();

    // The view, as the control sees it.
    QAbstractScrollArea& Widget() override { return *this; }
    const QTextLayout& Layout(qsizetype line) const override;
    void ForgetLayouts() override;
    int VisibleLines() const override;
    qreal CaretX() const override;
    QRect DrawnCaretRect() const override;
    void EnsureCaretVisible() override { ShowPosition(editor_.Caret()); }
    void ShowColumn(qsizetype line, qsizetype column) override;
    void RestartBlink() override;
    void UpdateMicroFocus() override { updateMicroFocus(); }

    qreal LineHeight() const;
    // The caret's rectangle as it would stand at column of line, in the viewport's coordinates.
    QRect CaretRectAtColumn(qsizetype line, qsizetype column) const;
    // The box from `x` to `x + width` across a line, in the viewport.
    QRect LineBox(qsizetype line, qreal x, qreal width) const;
    const vcl::LineStore& Store() const { return editor_.Store(); }
    void UpdateScrollRanges();

    vcl::MemoEditor editor_{*this};
    TMemoLines lines_{editor_};
    vcl::MemoAccessibleEvents accessibleEvents_{*this};
    vcl::MemoControl control_{*this, editor_};
    qreal tabStop_ = 80;
    mutable std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
    mutable qreal widest_ = 0;  // of the lines laid out since the text was last replaced
    bool wantTabs_ = false;
    bool refreshQueued_ = false;
    bool caretShown_ = true;
    QBasicTimer blink_;
};
