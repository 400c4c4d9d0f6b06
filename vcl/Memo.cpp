/*
 * Shows and scrolls a LineStore's text without wrapping. Replacing or appending text changes
 * store_, drops the cached layouts, tells accessibleEvents_ and queues one refresh, which flushes
 * those events, sets the scroll ranges and repaints. Layouts are made on demand by Layout and
 * cached by line number, so whatever alters text, font or tab stops must call ForgetLayouts. The
 * vertical bar counts lines and the horizontal one pixels; widest_ grows as lines are laid out, so
 * the horizontal range covers only the lines measured so far.
 */
#include "vcl/Memo.h"

#include <QAccessible>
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
#include "vcl/MemoAccessible.h"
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
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(HorizontalStep);
    QAccessible::installFactory(MemoAccessibleFactory);
}

void TMemo::SetScrollBars(TScrollStyle style)
{
    const Qt::ScrollBarPolicy policy = style == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void TMemo::SetWordWrap(bool wordWrap) { Q_ASSERT(!wordWrap); }

bool TMemo::Perform(TMemoMessage message, std::size_t count, const std::uint32_t* values)
{
    if (message != EM_SETTABSTOPS || count > 1)
        return false;
    // Stops are given in quarters of the average character width: at 8 pixels the default 32 puts
    // them 8 * 32 / 4 = 64 pixels apart. With count 0, values is not read.
    tabStop_ = AverageCharWidth(font()) * (count == 0 ? DefaultTabStop : values[0]) / 4;
    ForgetLayouts();
    widest_ = 0;
    QueueRefresh();
    return true;
}

void TMemo::Clear() { Replace(QString()); }

UnicodeString TMemo::Text() const { return lines_.Text(); }

void TMemo::SetText(const UnicodeString& text)
{
    const QString units = vcl::ViewAsQString(text);
    // Checked before Replace, so a text that is refused leaves the old one in place.
    vcl::CheckLineLengths(units);
    Replace(vcl::WithLfBreaks(units));
}

// The program's output is no step to undo: replacing the text starts the history afresh.
void TMemo::Replace(QString text)
{
    const QString removed = store_.Units();  // shared, not copied
    store_.Assign(std::move(text));
    ForgetLayouts();
    history_.Clear();
    caret_ = anchor_ = 0;
    goalX_ = -1;
    widest_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    accessibleEvents_.TextChanged(0, removed, store_.Units(), caret_, anchor_);
    QueueRefresh();
}

// Lines added while there is no history stay out of it, so what the user types afterwards is
// the first step; after the user's own edits they join the history as one step.
void TMemo::AppendLine(QStringView line)
{
    const qsizetype at = store_.Size();
    // An unfinished last line is ended first: c after ab gives ab LF c LF, while after ab LF or in
    // an empty store no break is added in front.
    const bool breakFirst = store_.LineLength(store_.LineCount() - 1) != 0;
    if (breakFirst)
        store_.Append(u"\n");
    const qsizetype cr = line.indexOf(u'\r');
    if (cr < 0)
        store_.Append(line);
    else
        store_.Append(vcl::WithLfBreaks(line));
    store_.Append(u"\n");
    ForgetLayouts();
    accessibleEvents_.Appended(at, QStringView(store_.Units()).sliced(at));
    if (!history_.Empty())
        history_.Record({at, QString(), store_.Slice(at, store_.Size() - at)}, vcl::ChangeHistory::Kind::Appending);
    QueueRefresh();
}

// One refresh per turn of the event loop, however many lines came in during it.
void TMemo::QueueRefresh()
{
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change made while the events are flushed can queue a
            // refresh of its own.
            refreshQueued_ = false;
            accessibleEvents_.Flush();
            UpdateScrollRanges();
            viewport()->update();
        },
        Qt::QueuedConnection);
}

const QTextLayout& TMemo::Layout(qsizetype line) const
{
    // A line not cached yet gets an empty entry here, filled below. The returned layout lives
    // until the cache is cleared, by ForgetLayouts or by paintEvent.
    std::unique_ptr<QTextLayout>& cached = layouts_[line];
    if (cached)
        return *cached;
    cached = std::make_unique<QTextLayout>(store_.Line(line).toString(), font());
    QTextLayout& layout = *cached;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop_);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qsizetype start = store_.LineStart(line);
    // Composed text is laid out at the caret without entering store_, so the cached layout of the
    // caret's line holds only for the current preedit_ and caret_.
    if (!preedit_.isEmpty() && caret_ >= start && caret_ <= start + store_.LineLength(line))
        layout.setPreeditArea(static_cast<int>(caret_ - start), preedit_);
    layout.beginLayout();
    QTextLine laidOut = layout.createLine();
    // With this width and no wrapping, one QTextLine takes the whole line, which is why lineAt(0)
    // is enough elsewhere.
    laidOut.setLineWidth(qreal{INT_MAX});
    layout.endLayout();
    widest_ = std::max(widest_, laidOut.naturalTextWidth());
    return layout;
}

void TMemo::ForgetLayouts()
{
    if (!layouts_.empty())
        layouts_.clear();
}

// Whole pixels, as a laid-out line rounds its height up.
qreal TMemo::LineHeight() const { return std::ceil(QFontMetricsF(font()).lineSpacing()); }

int TMemo::VisibleLines() const
{
    // A viewport of 200 pixels with 18 pixel lines gives (200 - 8) / 18, so 10 whole lines. The
    // minimum of 1 keeps the page step and ShowPosition working in a tiny viewport.
    return std::max(1, static_cast<int>((viewport()->height() - 2 * Margin) / LineHeight()));
}

void TMemo::UpdateScrollRanges()
{
    const int visible = VisibleLines();
    QScrollBar& vertical = *verticalScrollBar();
    vertical.setPageStep(visible);
    vertical.setRange(0, static_cast<int>(std::max<qsizetype>(0, store_.LineCount() - visible)));
    QScrollBar& horizontal = *horizontalScrollBar();
    const int width = viewport()->width();
    horizontal.setPageStep(width);
    // A widest line of 1000.3 pixels in a 600 pixel viewport gives 1001 + 8 - 600 = 409.
    horizontal.setRange(0, std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * Margin - width));
}

void TMemo::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setPen(palette().text().color());
    // Layout may raise widest_ while painting; the comparison at the end then widens the
    // horizontal range.
    const qreal widestBefore = widest_;
    const qreal height = LineHeight();
    const qsizetype first = verticalScrollBar()->value();
    const qreal left = Margin - horizontalScrollBar()->value();
    QTextLayout::FormatRange selection;
    selection.format.setBackground(palette().highlight());
    selection.format.setForeground(palette().highlightedText());
    QTextLayout::FormatRange composing;
    composing.format.setFontUnderline(true);
    composing.start = static_cast<int>(caret_ - store_.LineStart(store_.LineAt(caret_)));
    composing.length = static_cast<int>(preedit_.size());
    const qreal space = QFontMetricsF(font()).horizontalAdvance(u' ');
    // Only the lines in view are kept laid out.
    if (std::cmp_greater(layouts_.size(), 4 * VisibleLines()))
        layouts_.clear();
    qreal top = Margin;
    for (qsizetype line = first; line < store_.LineCount() && top < viewport()->height(); ++line, top += height) {
        const QTextLayout& layout = Layout(line);
        const qsizetype start = store_.LineStart(line);
        const qsizetype end = start + store_.LineLength(line);
        // Clips the selection to the line, in columns: 5 to 20 on a line from 10 to 15 gives 0 to
        // 5, and a line outside the selection ends up with from >= to.
        const qsizetype from = std::max(SelectionStart(), start) - start;
        const qsizetype to = std::min(SelectionEnd(), end) - start;
        QList<QTextLayout::FormatRange> formats;
        if (from < to) {
            selection.start = static_cast<int>(from);
            selection.length = static_cast<int>(to - from);
            formats.append(selection);
        }
        // end counts as well, as the caret can stand just before the LF; the next line starts at
        // end + 1, so only one line has it.
        const bool hasCaret = caret_ >= start && caret_ <= end;
        if (hasCaret && !preedit_.isEmpty())
            formats.append(composing);
        layout.draw(&painter, QPointF(left, top), formats, event->rect());
        // A selected line break shows as a blank the width of a space after the line.
        if (SelectionStart() <= end && SelectionEnd() > end) {
            const QRectF rect(left + layout.lineAt(0).naturalTextWidth(), top, space, height);
            painter.fillRect(rect, palette().highlight());
        }
        // The layout holds the composed text at the caret's column, so preeditCaret_ is added to
        // reach the place inside it.
        if (hasFocus() && caretShown_ && hasCaret)
            layout.drawCursor(&painter, QPointF(left, top), static_cast<int>(caret_ - start + preeditCaret_));
    }
    if (widest_ > widestBefore)
        UpdateScrollRanges();
}

void TMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

// The vertical change is in lines, not pixels, so nothing is shifted; paintEvent reads both bars
// anew.
void TMemo::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

void TMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ForgetLayouts();
        widest_ = 0;
        QueueRefresh();
    }
}

qreal TMemo::CaretX() const
{
    const qsizetype line = store_.LineAt(caret_);
    return Layout(line).lineAt(0).cursorToX(static_cast<int>(caret_ - store_.LineStart(line)));
}

QRect TMemo::CaretRect(qsizetype position) const
{
    const qsizetype line = store_.LineAt(position);
    const qreal x = Layout(line).lineAt(0).cursorToX(static_cast<int>(position - store_.LineStart(line)));
    const qreal height = LineHeight();
    const qreal top = Margin + static_cast<qreal>(line - verticalScrollBar()->value()) * height;
    return QRectF(Margin - horizontalScrollBar()->value() + x, top, 1, height).toRect();
}

QRect TMemo::CharacterRect(qsizetype position) const
{
    const qsizetype line = store_.LineAt(position);
    const qsizetype start = store_.LineStart(line);
    const QTextLayout& layout = Layout(line);
    const auto column = static_cast<int>(position - start);
    const qreal x = layout.lineAt(0).cursorToX(column);
    // Measured to the next cursor position, so a surrogate pair counts as one character; at the
    // line's end the width of a space stands for the break.
    const qreal width = position < start + store_.LineLength(line)
        ? layout.lineAt(0).cursorToX(layout.nextCursorPosition(column)) - x
        : QFontMetricsF(font()).horizontalAdvance(u' ');
    const QRect caret = CaretRect(position);
    return QRectF(caret.left(), caret.top(), width, caret.height()).toRect();
}

qsizetype TMemo::PositionAt(QPoint point) const
{
    // The cast alone would turn -0.2 into row 0; with floor a point above the margin gives row -1,
    // the line before the top one.
    const auto row = static_cast<qsizetype>(std::floor((point.y() - Margin) / LineHeight()));
    const qsizetype line = std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, store_.LineCount() - 1);
    const qreal x = point.x() - Margin + horizontalScrollBar()->value();
    return store_.LineStart(line) + Layout(line).lineAt(0).xToCursor(x);
}

void TMemo::ShowPosition(qsizetype position)
{
    // The ranges first: lines added in this turn of the event loop, and the position's own line.
    const qsizetype line = store_.LineAt(position);
    // Laying out can raise widest_, so it comes before UpdateScrollRanges; setValue would
    // otherwise be cut to the old range.
    const qreal x = Layout(line).lineAt(0).cursorToX(static_cast<int>(position - store_.LineStart(line)));
    UpdateScrollRanges();
    QScrollBar& vertical = *verticalScrollBar();
    if (line < vertical.value())
        vertical.setValue(static_cast<int>(line));
    else if (line >= vertical.value() + VisibleLines())
        vertical.setValue(static_cast<int>(line) - VisibleLines() + 1);
    QScrollBar& horizontal = *horizontalScrollBar();
    const int shown = viewport()->width() - 2 * Margin;
    if (x < horizontal.value())
        horizontal.setValue(static_cast<int>(std::floor(x)));
    else if (x >= horizontal.value() + shown)
        horizontal.setValue(static_cast<int>(std::ceil(x)) - shown + 1);
}

void TMemo::RestartBlink()
{
    caretShown_ = true;
    // cursorFlashTime is a whole on and off cycle, so 1000 ms toggles the caret every 500; at 0 no
    // timer is started here.
    if (hasFocus() && QGuiApplication::styleHints()->cursorFlashTime() > 0)
        blink_.start(QGuiApplication::styleHints()->cursorFlashTime() / 2, this);
    viewport()->update();
}

void TMemo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    // Only the caret's row is drawn again.
    const QRect caret = CaretRect(caret_);
    viewport()->update(0, caret.top(), viewport()->width(), caret.height());
}

void TMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void TMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    // paintEvent draws the caret only with the focus, so this repaint removes it.
    viewport()->update();
}
