#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextLayout>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "rtl/UnicodeString.h"
#include "vcl/Controls.h"
#include "vcl/ChangeHistory.h"
#include "vcl/LineStore.h"
#include "vcl/MemoAccessibleEvents.h"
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
// characters.
class TMemo : public QAbstractScrollArea, public TControl {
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
    void Undo();
    void Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    void Cut();
    void Copy() const;
    void Paste();
    void SelectAll();
    QString SelectedText() const;
    // The caret's rectangle, in the viewport's coordinates, as it stands at position.
    QRect CaretRect(qsizetype position) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // What assistive technologies read and set (vcl/MemoAccessible.h).
    const vcl::LineStore& Store() const { return store_; }
    qsizetype Caret() const { return caret_; }
    qsizetype Anchor() const { return anchor_; }
    // Selects from anchor to caret, both within the text, as the keys do, and brings the caret into view.
    void Select(qsizetype anchor, qsizetype caret);
    // Replaces length units at position with text, whose breaks are LF already: one step to undo.
    void ReplaceText(qsizetype position, qsizetype length, const QString& text);
    // The box of the character at position in the viewport's coordinates; a line break's and the
    // end's are a space wide, as a selected line break shows.
    QRect CharacterRect(qsizetype position) const;
    // The position nearest point, in the viewport's coordinates.
    qsizetype PositionAt(QPoint point) const;
    // Scrolls the fewest lines and pixels that bring position into view.
    void ShowPosition(qsizetype position);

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

private:
    friend class TMemoLines;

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

    // The store, the history and the view: what Lines and the commands change.
    void AppendLine(QStringView line);
    void Replace(QString text);
    void QueueRefresh();

    // Edits at the caret, recorded for undo.
    void ReplaceRange(qsizetype position, qsizetype length, const QString& text, vcl::ChangeHistory::Kind kind);
    void ReplaceSelection(const QString& text, vcl::ChangeHistory::Kind kind);
    void Apply(qsizetype position, const QString& removed, const QString& inserted, qsizetype caret);
    void DeleteSelection();
    bool HandleCommandKey(QKeyEvent* event);
    bool HandleMoveKey(QKeyEvent* event);
    static std::optional<Motion> DeletionReach(QKeyEvent* event, bool plain);
    void Move(Motion motion, bool select);
    qsizetype Target(Motion motion) const;
    qsizetype LineStep(qsizetype lines) const;
    void SetCaret(qsizetype position, bool select);
    // Hands the selection to the system's selection clipboard, where it keeps one.
    void OfferSelection() const;

    // The view.
    // The line laid out, kept until the text, the font or the tab stops change.
    const QTextLayout& Layout(qsizetype line) const;
    void ForgetLayouts();
    qreal LineHeight() const;
    int VisibleLines() const;
    qreal CaretX() const;
    void UpdateScrollRanges();
    void EnsureCaretVisible() { ShowPosition(caret_); }
    void RestartBlink();
    qsizetype SelectionStart() const { return std::min(caret_, anchor_); }
    qsizetype SelectionEnd() const { return std::max(caret_, anchor_); }

    vcl::LineStore store_;
    vcl::ChangeHistory history_;
    TMemoLines lines_{*this};
    vcl::MemoAccessibleEvents accessibleEvents_{*this};
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    qreal goalX_ = -1;  // where up and down aim, kept across lines shorter than it
    qreal tabStop_ = 80;
    QString preedit_;  // what an input method is composing at the caret
    qsizetype preeditCaret_ = 0;  // the caret's place in it
    mutable std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
    mutable qreal widest_ = 0;  // of the lines laid out since the text was last replaced
    bool wantTabs_ = false;
    bool refreshQueued_ = false;
    bool caretShown_ = true;
    QBasicTimer blink_;
};
