#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimerEvent>
#include <algorithm>

#include "vcl/LineStore.h"
#include "vcl/MemoControl.h"
#include "vcl/MemoEditor.h"
#include "vcl/TextMove.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;

// While text is dragged over the memo, the view turns when the pointer comes this near an edge,
// in pixels, since the pointer cannot leave the memo without leaving it as a drop target.
constexpr int DragScrollMargin = 20;

// The pace of turning: a step every PaceScale / distance² milliseconds for the pointer's distance
// past the edge in pixels, counted as at least NearestPace: every 100 ms near the edge, every
// 12 ms at 20 pixels.
constexpr int PaceScale = 4900;
constexpr int NearestPace = 7;

}  // namespace

namespace vcl {

void MemoControl::MousePress(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // A click on what is being composed is the input method's, told on the release.
    if (PreeditOffsetAt(point))
        return;
    CommitPreedit();
    // The middle button pastes what another window last selected, where the systems keep that.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        editor_.MoveCaret(view_.PositionAt(point), false);
        const QString text = vcl::WithLfBreaks(QGuiApplication::clipboard()->text(QClipboard::Selection));
        if (!text.isEmpty())
            editor_.Paste(text);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    pointer_ = pressPoint_ = point;
    clicked_.reset();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (tripleClick_.isActive() && (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.stop();
        const auto [start, end] = UnitAt(ClickUnit::Line, editor_.Caret());
        clicked_ = Clicked{ClickUnit::Line, start, end};
        editor_.Select(start, end);
    } else if (!extend && OnSelection(point))
        mightDrag_ = true;  // the release places the caret, unless a drag takes the text first
    else
        editor_.MoveCaret(view_.PositionAt(point), extend);
    view_.RestartBlink();
}

void MemoControl::MouseMove(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    pointer_ = event->position().toPoint();
    if (mightDrag_) {
        if ((pointer_ - pressPoint_).manhattanLength() > QApplication::startDragDistance())
            DragSelection();
        return;
    }
    SelectTo(view_.PositionAt(pointer_));
    if (PastEdge(view_.Widget().viewport()->rect()) < 0)
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        AutoScroll();
}

void MemoControl::MouseRelease(QMouseEvent* event)
{
    if (const std::optional<int> offset = PreeditOffsetAt(event->position().toPoint())) {
        if (event->button() == Qt::LeftButton) {
            committedOnRequest_ = preedit_;
            QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, *offset);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    autoScroll_.stop();
    clicked_.reset();
    if (mightDrag_) {
        mightDrag_ = false;
        editor_.MoveCaret(view_.PositionAt(event->position().toPoint()), false);
    }
    OfferSelection();
}

void MemoControl::OfferSelection() const
{
    if (editor_.HasSelection() && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(editor_.SelectedText(), QClipboard::Selection);
}

// Selects the word under the pointer, as the text's word boundaries give it.
void MemoControl::MouseDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    CommitPreedit();
    mightDrag_ = false;
    tripleClickPoint_ = event->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), &view_.Widget());
    const auto [start, end] = UnitAt(ClickUnit::Word, view_.PositionAt(tripleClickPoint_));
    clicked_ = Clicked{ClickUnit::Word, start, end};
    editor_.Select(start, end);
    OfferSelection();
}

// Where point falls within what an input method is composing, as an offset into it.
std::optional<int> MemoControl::PreeditOffsetAt(QPoint point) const
{
    if (preedit_.isEmpty())
        return std::nullopt;
    const QRect caret = view_.CaretRect(editor_.Caret());
    // The caret's line is laid out with the composition in it, so positions on it count its units.
    const qsizetype offset = view_.PositionAt(point) - editor_.Caret();
    if (point.y() < caret.top() || point.y() > caret.bottom() || offset < 0 || offset > preedit_.size())
        return std::nullopt;
    return static_cast<int>(offset);
}

// On the selected text itself, not in the blank after a line nor below the last one.
bool MemoControl::OnSelection(QPoint point) const
{
    const qsizetype position = view_.PositionAt(point);
    if (!editor_.HasSelection() || position < editor_.SelectionStart() || position > editor_.SelectionEnd())
        return false;
    const qsizetype line = Store().LineAt(position);
    const QRect start = view_.CaretRect(Store().LineStart(line));
    const qreal x = point.x() - start.left();
    return point.y() >= start.top() && point.y() <= start.bottom() && x >= 0
        && x <= view_.Layout(line).lineAt(0).naturalTextWidth();
}

// The word (as the text's word boundaries give it) or the line with its line break that holds
// position.
std::pair<qsizetype, qsizetype> MemoControl::UnitAt(ClickUnit unit, qsizetype position) const
{
    const qsizetype line = Store().LineAt(position);
    const qsizetype start = Store().LineStart(line);
    if (unit == ClickUnit::Line)
        return {start, line + 1 < Store().LineCount() ? Store().LineStart(line + 1) : Store().Size()};
    const QString text = Store().Line(line).toString();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(position - start);
    const qsizetype from = words.isAtBoundary() && words.boundaryReasons() & QTextBoundaryFinder::StartOfItem
        ? words.position()
        : words.toPreviousBoundary();
    words.setPosition(position - start);
    const qsizetype to = words.toNextBoundary();
    return {start + std::max<qsizetype>(0, from), to < 0 ? start + text.size() : start + to};
}

// The selection the pointer drags: after a double- or triple-click, whole words or lines from
// the one clicked to the one at position.
void MemoControl::SelectTo(qsizetype position)
{
    if (!clicked_) {
        editor_.MoveCaret(position, true);
        return;
    }
    const auto [start, end] = UnitAt(clicked_->unit, position);
    if (start >= clicked_->start)
        editor_.Select(clicked_->start, std::max(end, clicked_->end));
    else
        editor_.Select(clicked_->end, start);
}

// Offers the selection to any window that takes text. Dropped back into the memo it moves
// there (the drop does that); dropped elsewhere as a move, it leaves the memo.
void MemoControl::DragSelection()
{
    mightDrag_ = false;
    auto* data = new QMimeData;
    data->setText(editor_.SelectedText());
    auto* drag = new QDrag(&view_.Widget());
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (action == Qt::MoveAction && drag->target() != view_.Widget().viewport() && drag->target() != &view_.Widget())
        editor_.CutSelection();
}

void MemoControl::DragEnter(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ShowDropCaret(view_.PositionAt(event->position().toPoint()));
}

void MemoControl::DragMove(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    pointer_ = event->position().toPoint();
    ShowDropCaret(view_.PositionAt(pointer_));
    if (!autoScroll_.isActive())
        AutoScroll();
}

void MemoControl::DragLeave()
{
    autoScroll_.stop();
    ShowDropCaret(std::nullopt);
}

void MemoControl::Drop(QDropEvent* event)
{
    autoScroll_.stop();
    ShowDropCaret(std::nullopt);
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const qsizetype position = view_.PositionAt(event->position().toPoint());
    if (event->source() != &view_.Widget() || event->dropAction() != Qt::MoveAction) {
        editor_.Replace(position, 0, vcl::WithLfBreaks(event->mimeData()->text()), Kind::Single);
        return;
    }
    // Dropped on itself, the text stays where it is.
    const qsizetype start = editor_.SelectionStart();
    const qsizetype end = editor_.SelectionEnd();
    if (position >= start && position <= end) {
        editor_.MoveCaret(end, false);
        return;
    }
    const vcl::TextMove move = vcl::MoveText(Store(), start, end - start, position);
    editor_.Replace(move.position, move.length, move.text, Kind::Single);
    // Moved back, the text ends before the place the replacement leaves the caret.
    if (editor_.Caret() != move.movedEnd)
        editor_.MoveCaret(move.movedEnd, false);
}

void MemoControl::ShowDropCaret(std::optional<qsizetype> position)
{
    if (position == dropCaret_)
        return;
    dropCaret_ = position;
    view_.Widget().viewport()->update();
}

// How far the pointer lies past the edges of view, in pixels; negative inside it.
int MemoControl::PastEdge(QRect view) const
{
    return std::max({view.top() - pointer_.y(), pointer_.y() - view.bottom(), view.left() - pointer_.x(),
        pointer_.x() - view.right()});
}

// While the pointer selects outside the view, or drags text near its edge, the view turns
// toward it, the faster the farther the pointer is, as Qt's own text controls pace it.
void MemoControl::AutoScroll()
{
    const bool dropping = dropCaret_.has_value();
    const QRect view = dropping ? view_.Widget().viewport()->rect().adjusted(
                           DragScrollMargin, DragScrollMargin, -DragScrollMargin, -DragScrollMargin)
                                : view_.Widget().viewport()->rect();
    const int past = PastEdge(view);
    if (past < 0) {
        autoScroll_.stop();
        return;
    }
    if (dropping) {
        const auto step = [](QScrollBar& bar, int at, int low, int high) {
            if (at < low)
                bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
            else if (at > high)
                bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        };
        step(*view_.Widget().verticalScrollBar(), pointer_.y(), view.top(), view.bottom());
        step(*view_.Widget().horizontalScrollBar(), pointer_.x(), view.left(), view.right());
        ShowDropCaret(view_.PositionAt(pointer_));
    } else
        // The caret, kept in view, pulls the view along.
        SelectTo(view_.PositionAt(pointer_));
    const int pace = std::max(past, NearestPace);
    autoScroll_.start(PaceScale / (pace * pace), &view_.Widget());
}

bool MemoControl::Timer(QTimerEvent* event)
{
    if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
        return true;
    }
    if (event->timerId() == autoScroll_.timerId()) {
        AutoScroll();
        return true;
    }
    return false;
}

}  // namespace vcl
