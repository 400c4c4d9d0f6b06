/*
 * Shows a text as unwrapped lines in a scroll area. The editor holds the text; input events go to
 * the control, and changes come back through Changed, which drops stale layouts and then scrolls,
 * repaints or queues a refresh. Painting lays lines out on demand into layouts_, a cache keyed by
 * line number, and the widest line met so far sets the horizontal range. The vertical scroll bar
 * counts lines, the horizontal one pixels. Whatever alters the text, the font or the tab stops has
 * to call ForgetLayouts, since a cached layout is returned unchecked.
 */
#include "vcl/Memo.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <climits>
#include <cmath>
#include <utility>

#include "vcl/LineLength.h"
#include "vcl/QtText.h"

namespace {

// The average character width as dialog units measure it: the mean advance of the Latin letters.
qreal AverageCharWidth(const QFont& font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(letters) / static_cast<qreal>(letters.size());
}

constexpr std::uint32_t DefaultTabStop = 32;

// The blank kept around the text, in pixels, as other text areas keep it.
constexpr int Margin = 4;

// How far one click of the horizontal scroll bar's arrows moves the text, in pixels.
constexpr int HorizontalStep = 20;

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt sends input method events only to a widget with this attribute, and drag events only to
    // one that accepts drops.
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(HorizontalStep);
}

void TMemo::SetScrollBars(TScrollStyle style)
{
    // Any style but ssBoth still lets a bar appear once the text outgrows the viewport.
    const Qt::ScrollBarPolicy policy = style == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void TMemo::SetWordWrap(bool wordWrap) { Q_ASSERT(!wordWrap); }

bool TMemo::Perform(TMemoMessage message, std::size_t count, const std::uint32_t* values)
{
    // With a count of 0 values is not read, so it may be null then.
    if (message != EM_SETTABSTOPS || count > 1)
        return false;
    // With an average width of 8 pixels the default gives 8 * 32 / 4 = 64 pixels. The font is
    // measured at this moment, and a later font change leaves the distance as it is, so set the
    // font first.
    tabStop_ = AverageCharWidth(font()) * (count == 0 ? DefaultTabStop : values[0]) / 4;
    ForgetLayouts();
    widest_ = 0;
    QueueRefresh();
    return true;
}

void TMemo::Clear() { editor_.SetText(QString()); }

UnicodeString TMemo::Text() const { return lines_.Text(); }

void TMemo::SetText(const UnicodeString& text)
{
    const QString units = vcl::ViewAsQString(text);
    // Checked before the editor is touched, so a text refused with ELineTooLong leaves the present
    // one in place.
    vcl::CheckLineLengths(units);
    // Held with LF breaks alone, whatever the text came with (the XML text's CR LF among them);
    // TMemoLines::Text gives CR LF, as the product's texts have it.
    editor_.SetText(vcl::WithLfBreaks(units));
}

// A pending append only queues a refresh, a whole new text goes back to the top left, and an edit
// or a caret move scrolls to the caret. A change marked as appended is neither scrolled to nor
// repainted here: the queued refresh repaints after TellAppended.
void TMemo::Changed(const vcl::MemoChange& change)
{
    // The view catches up with the appended lines, and hears of them, when control returns to
    // the event loop.
    if (change.pending) {
        // Line numbers stay the same after an append, but the line that was last may have grown,
        // so its layout cannot be kept.
        ForgetLayouts();
        QueueRefresh();
        return;
    }
    accessibleEvents_.Changed(change, Store());
    if (change.TextChanged() || change.whole)
        ForgetLayouts();
    if (change.whole) {
        // Laying out lines only ever raises widest_, so without this reset the old text's width
        // would keep the horizontal range too wide.
        widest_ = 0;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        QueueRefresh();
    } else if (!change.appended) {
        EnsureCaretVisible();
        viewport()->update();
    }
    // The input method hears of every move of the caret and change of the selection or the text.
    updateMicroFocus();
}

// One refresh per turn of the event loop, however many lines came in during it.
void TMemo::QueueRefresh()
{
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    // With this as its context, the queued call is dropped if the memo is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a change arriving while the appended lines are
            // announced can queue another refresh.
            refreshQueued_ = false;
            editor_.TellAppended();
            UpdateScrollRanges();
            viewport()->update();
        },
        Qt::QueuedConnection);
}

// Lays a line out at its first use and returns the cached layout from then on. Each layout sits
// behind its own pointer, so adding others does not move it; the reference lasts until
// ForgetLayouts or the trimming in paintEvent.
const QTextLayout& TMemo::Layout(qsizetype line) const
{
    std::unique_ptr<QTextLayout>& cached = layouts_[line];
    if (cached)
        return *cached;
    cached = std::make_unique<QTextLayout>(Store().Line(line).toString(), font());
    QTextLayout& layout = *cached;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop_);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qsizetype start = Store().LineStart(line);
    // The text being composed is shown inside the caret's line without entering the store. For a
    // line that starts at 10 and a caret at 13, it goes in at column 3.
    if (!control_.Preedit().isEmpty() && editor_.Caret() >= start
        && editor_.Caret() <= start + Store().LineLength(line))
        layout.setPreeditArea(static_cast<int>(editor_.Caret() - start), control_.Preedit());
    layout.beginLayout();
    QTextLine laidOut = layout.createLine();
    // The width is nominal: without wrapping, this single QTextLine takes the whole line, and the
    // calls to lineAt(0) elsewhere rely on that.
    laidOut.setLineWidth(qreal{INT_MAX});
    layout.endLayout();
    // A side effect callers count on: paintEvent and ShowColumn update the scroll ranges after
    // laying lines out, because this may have grown.
    widest_ = std::max(widest_, laidOut.naturalTextWidth());
    return layout;
}

void TMemo::ForgetLayouts()
{
    // This runs for each pending append, and clearing an empty unordered_map may still cost time
    // in proportion to its buckets.
    if (!layouts_.empty())
        layouts_.clear();
}

// Whole pixels, as a laid-out line rounds its height up.
qreal TMemo::LineHeight() const { return std::ceil(QFontMetricsF(font()).lineSpacing()); }

int TMemo::VisibleLines() const
{
    // Counts whole lines, and at least one however small the viewport. A height of 100 with lines
    // of 15 gives (100 - 8) / 15, so 6.
    return std::max(1, static_cast<int>((viewport()->height() - 2 * Margin) / LineHeight()));
}

void TMemo::UpdateScrollRanges()
{
    const int visible = VisibleLines();
    QScrollBar& vertical = *verticalScrollBar();
    vertical.setPageStep(visible);
    // The highest value puts the last line at the bottom: 100 lines with 20 visible scroll from 0
    // to 80. A text that fits gets the range 0 to 0.
    vertical.setRange(0, static_cast<int>(std::max<qsizetype>(0, Store().LineCount() - visible)));
    QScrollBar& horizontal = *horizontalScrollBar();
    const int width = viewport()->width();
    horizontal.setPageStep(width);
    // A widest line of 500 pixels in a viewport of 300 scrolls up to 500 + 8 - 300 = 208.
    horizontal.setRange(0, std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * Margin - width));
}

void TMemo::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setPen(palette().text().color());
    const qreal widestBefore = widest_;
    const qreal height = LineHeight();
    const qsizetype first = verticalScrollBar()->value();
    const qreal left = Margin - horizontalScrollBar()->value();
    QTextLayout::FormatRange selection;
    selection.format.setBackground(palette().highlight());
    selection.format.setForeground(palette().highlightedText());
    // What is being composed, drawn as the input method asks, else underlined whole.
    const int composedAt = static_cast<int>(editor_.Caret() - Store().LineStart(Store().LineAt(editor_.Caret())));
    QList<QTextLayout::FormatRange> composing = control_.PreeditFormats();
    if (composing.isEmpty()) {
        QTextLayout::FormatRange underlined;
        underlined.format.setFontUnderline(true);
        underlined.start = 0;  // a FormatRange starts out with neither set
        underlined.length = static_cast<int>(control_.Preedit().size());
        composing.append(underlined);
    }
    // The ranges count from the start of the composed text; adding the caret's column makes them
    // columns of its line.
    for (QTextLayout::FormatRange& range : composing)
        range.start += composedAt;
    const qreal space = QFontMetricsF(font()).horizontalAdvance(u' ');
    // Only the lines in view are kept laid out.
    if (std::cmp_greater(layouts_.size(), 4 * VisibleLines()))
        layouts_.clear();
    qreal top = Margin;
    // Ends at the first line whose top is below the viewport, so a line partly in view is drawn
    // and the cost does not depend on the text's length.
    for (qsizetype line = first; line < Store().LineCount() && top < viewport()->height(); ++line, top += height) {
        const QTextLayout& layout = Layout(line);
        const qsizetype start = Store().LineStart(line);
        const qsizetype end = start + Store().LineLength(line);
        // The selection cut to this line, as columns: a line from 10 to 20 and a selection from 15
        // to 30 give 5 and 10. When the selection misses the line, from is not less than to and
        // nothing is marked.
        const qsizetype from = std::max(editor_.SelectionStart(), start) - start;
        const qsizetype to = std::min(editor_.SelectionEnd(), end) - start;
        QList<QTextLayout::FormatRange> formats;
        if (from < to) {
            selection.start = static_cast<int>(from);
            selection.length = static_cast<int>(to - from);
            formats.append(selection);
        }
        // Both ends count, since end is the place before the LF and the next line starts at end +
        // 1; a position thus belongs to exactly one line.
        const bool hasCaret = editor_.Caret() >= start && editor_.Caret() <= end;
        if (hasCaret && !control_.Preedit().isEmpty())
            formats.append(composing);
        layout.draw(&painter, QPointF(left, top), formats, event->rect());
        // A selected line break shows as a blank the width of a space after the line.
        if (editor_.SelectionStart() <= end && editor_.SelectionEnd() > end) {
            const QRectF rect(left + layout.lineAt(0).naturalTextWidth(), top, space, height);
            painter.fillRect(rect, palette().highlight());
        }
        // Layout columns count the composed text as well, so the input method's own caret is added
        // to the caret's column.
        if (hasFocus() && caretShown_ && hasCaret)
            layout.drawCursor(
                &painter, QPointF(left, top), static_cast<int>(editor_.Caret() - start + control_.PreeditCaret()));
        // Where dragged text would land.
        const std::optional<qsizetype> dropCaret = control_.DropCaret();
        if (dropCaret && *dropCaret >= start && *dropCaret <= end)
            layout.drawCursor(&painter, QPointF(left, top), static_cast<int>(*dropCaret - start));
    }
    // Lines drawn for the first time can be wider than those met before, so the horizontal range
    // grows as they come into view.
    if (widest_ > widestBefore)
        UpdateScrollRanges();
}

void TMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void TMemo::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // The distances go unused: the vertical one is in lines, not pixels, and painting reads both
    // scroll bars afresh. The caret has moved within the viewport, so the input method is told to
    // ask for its rectangle again.
    viewport()->update();
    updateMicroFocus(Qt::ImCursorRectangle);
}

void TMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // SetFont ends up here too. The cached layouts and the widest width were measured with the
        // old font.
        ForgetLayouts();
        widest_ = 0;
        QueueRefresh();
    }
}

// In the line's own coordinates, with neither the margin nor the scrolling added.
qreal TMemo::CaretX() const
{
    const qsizetype line = Store().LineAt(editor_.Caret());
    return Layout(line).lineAt(0).cursorToX(static_cast<int>(editor_.Caret() - Store().LineStart(line)));
}

QRect TMemo::CaretRect(qsizetype position) const
{
    const qsizetype line = Store().LineAt(position);
    return CaretRectAtColumn(line, position - Store().LineStart(line));
}

// Within what an input method is composing, the caret stands where the input method puts it.
QRect TMemo::DrawnCaretRect() const
{
    const qsizetype line = Store().LineAt(editor_.Caret());
    const qsizetype composed = control_.Preedit().isEmpty() ? 0 : control_.PreeditCaret();
    return CaretRectAtColumn(line, editor_.Caret() - Store().LineStart(line) + composed);
}

QRect TMemo::CaretRectAtColumn(qsizetype line, qsizetype column) const
{
    return LineBox(line, Layout(line).lineAt(0).cursorToX(static_cast<int>(column)), 1);
}

QRect TMemo::LineBox(qsizetype line, qreal x, qreal width) const
{
    const qreal height = LineHeight();
    const qreal top = Margin + static_cast<qreal>(line - verticalScrollBar()->value()) * height;
    return QRectF(Margin - horizontalScrollBar()->value() + x, top, width, height).toRect();
}

QRect TMemo::CharacterRect(qsizetype position) const
{
    // The lines in view, from their first position to their last, without a search for the line.
    const qsizetype first = std::min<qsizetype>(verticalScrollBar()->value(), Store().LineCount() - 1);
    // One line more than fits whole, since a row cut off at the bottom is in view too.
    const qsizetype last = std::min<qsizetype>(first + VisibleLines(), Store().LineCount() - 1);
    // This also turns away negative positions and those past the end, which LineAt does not
    // accept.
    if (position < Store().LineStart(first) || position > Store().LineStart(last) + Store().LineLength(last))
        return {};
    const qsizetype line = Store().LineAt(position);
    const qsizetype start = Store().LineStart(line);
    const QTextLayout& layout = Layout(line);
    const auto column = static_cast<int>(position - start);
    qreal left = layout.lineAt(0).cursorToX(column);
    qreal right = left + QFontMetricsF(font()).horizontalAdvance(u' ');
    // nextCursorPosition steps over a whole character, such as a surrogate pair, where column + 1
    // could land inside it.
    if (position < start + Store().LineLength(line)) {
        // In right-to-left text the next position stands to the left.
        right = layout.lineAt(0).cursorToX(layout.nextCursorPosition(column));
        if (right < left)
            std::swap(left, right);
    }
    return LineBox(line, left, right - left);
}

qsizetype TMemo::PositionAt(QPoint point) const
{
    // Rounded down rather than towards zero, so a point above the text means the line before: y =
    // -6 with lines of 15 gives -10 / 15, row -1. The clamp below then holds the result to lines
    // that exist.
    const auto row = static_cast<qsizetype>(std::floor((point.y() - Margin) / LineHeight()));
    const qsizetype line = std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, Store().LineCount() - 1);
    const qreal x = point.x() - Margin + horizontalScrollBar()->value();
    return Store().LineStart(line) + Layout(line).lineAt(0).xToCursor(x);
}

void TMemo::ShowPosition(qsizetype position)
{
    const qsizetype line = Store().LineAt(position);
    ShowColumn(line, position - Store().LineStart(line));
}

void TMemo::ShowColumn(qsizetype line, qsizetype column)
{
    // The ranges first: lines added in this turn of the event loop, and the column's own line.
    const qreal x = Layout(line).lineAt(0).cursorToX(static_cast<int>(column));
    // This has to stand between Layout, which may raise widest_, and the calls to setValue, which
    // cut a value off at the current range.
    UpdateScrollRanges();
    QScrollBar& vertical = *verticalScrollBar();
    if (line < vertical.value())
        vertical.setValue(static_cast<int>(line));
    else if (line >= vertical.value() + VisibleLines())
        vertical.setValue(static_cast<int>(line) - VisibleLines() + 1);
    QScrollBar& horizontal = *horizontalScrollBar();
    const int shown = viewport()->width() - 2 * Margin;
    // The + 1 leaves a pixel for the caret itself: x = 350 with 300 pixels shown scrolls to 51,
    // which puts it in the last shown column.
    if (x < horizontal.value())
        horizontal.setValue(static_cast<int>(std::floor(x)));
    else if (x >= horizontal.value() + shown)
        horizontal.setValue(static_cast<int>(std::ceil(x)) - shown + 1);
}

void TMemo::RestartBlink()
{
    // Shown at once, so the caret does not vanish just after it is restarted. The flash time
    // covers a full on and off cycle, hence the half: 1000 ms toggles it every 500. At 0 no timer
    // is started and the caret stays steady.
    caretShown_ = true;
    if (hasFocus() && QGuiApplication::styleHints()->cursorFlashTime() > 0)
        blink_.start(QGuiApplication::styleHints()->cursorFlashTime() / 2, this);
    viewport()->update();
}

void TMemo::timerEvent(QTimerEvent* event)
{
    // The control sees each timer event first; of the rest, only the blink timer may toggle the
    // caret, and others go to the base class.
    if (control_.Timer(event))
        return;
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    // Only the caret's row is drawn again.
    const QRect caret = CaretRect(editor_.Caret());
    viewport()->update(0, caret.top(), viewport()->width(), caret.height());
}

void TMemo::focusInEvent(QFocusEvent* event)
{
    control_.FocusIn();
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void TMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    // The caret is painted only while the memo has the focus, so this repaint removes it.
    viewport()->update();
}

void TMemo::Select(qsizetype anchor, qsizetype caret) { editor_.Select(anchor, caret); }

void TMemo::ReplaceText(qsizetype position, qsizetype length, const QString& text)
{
    editor_.ReplaceAround(position, length, text);
}

QString TMemo::SelectedText() const { return editor_.SelectedText(); }

// The events that edit, select or compose are the control's.
bool TMemo::event(QEvent* event) { return control_.OverrideShortcut(event) || QAbstractScrollArea::event(event); }

// Returning false tells Qt that the focus did not move, and the Tab key then goes on to
// keyPressEvent like any other key.
bool TMemo::focusNextPrevChild(bool next) { return !wantTabs_ && QAbstractScrollArea::focusNextPrevChild(next); }

void TMemo::keyPressEvent(QKeyEvent* event) { control_.KeyPress(event); }

void TMemo::inputMethodEvent(QInputMethodEvent* event) { control_.InputMethod(event); }

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QVariant answer = control_.InputMethodQuery(query);
    // An invalid answer means the control leaves the query to the base class.
    return answer.isValid() ? answer : QAbstractScrollArea::inputMethodQuery(query);
}

void TMemo::mousePressEvent(QMouseEvent* event) { control_.MousePress(event); }

void TMemo::mouseMoveEvent(QMouseEvent* event) { control_.MouseMove(event); }

void TMemo::mouseReleaseEvent(QMouseEvent* event) { control_.MouseRelease(event); }

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) { control_.MouseDoubleClick(event); }

void TMemo::contextMenuEvent(QContextMenuEvent* event) { control_.ContextMenu(event); }

void TMemo::dragEnterEvent(QDragEnterEvent* event) { control_.DragEnter(event); }

void TMemo::dragMoveEvent(QDragMoveEvent* event) { control_.DragMove(event); }

void TMemo::dragLeaveEvent(QDragLeaveEvent* /*event*/) { control_.DragLeave(); }

void TMemo::dropEvent(QDropEvent* event) { control_.Drop(event); }
