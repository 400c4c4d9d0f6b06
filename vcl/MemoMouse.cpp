#include "vcl/Memo.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

#include "vcl/LineStore.h"
#include "vcl/TextMove.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;

// While text is dragged over the memo, the view turns when the pointer comes this near an edge,
// in pixels, since the pointer cannot leave the memo without leaving it as a drop target.
constexpr int DragScrollMargin = 20;

}  // namespace

void TMemo::mousePressEvent(QMouseEvent* event)
{
    CommitPreedit();
    const QPoint point = event->position().toPoint();
    // The middle button pastes what another window last selected, where the systems keep that.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        SetCaret(PositionAt(point), false);
        const QString text = vcl::WithLfBreaks(QGuiApplication::clipboard()->text(QClipboard::Selection));
        if (!text.isEmpty())
            ReplaceSelection(text, Kind::Single);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    pointer_ = pressPoint_ = point;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (tripleClick_.isActive() && (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.stop();
        tripleClicked_ = store_.LineAt(caret_);
        SelectLines(*tripleClicked_, *tripleClicked_);
    } else if (!extend && OnSelection(point))
        mightDrag_ = true;  // the release places the caret, unless a drag takes the text first
    else
        SetCaret(PositionAt(point), extend);
    RestartBlink();
}

void TMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    pointer_ = event->position().toPoint();
    if (mightDrag_) {
        if ((pointer_ - pressPoint_).manhattanLength() > QApplication::startDragDistance())
            DragSelection();
        return;
    }
    if (tripleClicked_)
        SelectLines(*tripleClicked_, store_.LineAt(PositionAt(pointer_)));
    else
        SetCaret(PositionAt(pointer_), true);
    if (PastEdge(viewport()->rect()) < 0)
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        AutoScroll();
}

void TMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    autoScroll_.stop();
    tripleClicked_.reset();
    if (mightDrag_) {
        mightDrag_ = false;
        SetCaret(PositionAt(event->position().toPoint()), false);
    }
    OfferSelection();
}

void TMemo::OfferSelection() const
{
    if (caret_ != anchor_ && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
}

// Selects the word under the pointer, as the text's word boundaries give it.
void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    CommitPreedit();
    mightDrag_ = false;
    tripleClickPoint_ = event->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    const qsizetype position = PositionAt(tripleClickPoint_);
    const qsizetype line = store_.LineAt(position);
    const qsizetype start = store_.LineStart(line);
    const QString text = store_.Line(line).toString();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(static_cast<qsizetype>(position - start));
    const qsizetype from = words.isAtBoundary() && words.boundaryReasons() & QTextBoundaryFinder::StartOfItem
        ? words.position()
        : words.toPreviousBoundary();
    words.setPosition(static_cast<qsizetype>(position - start));
    const qsizetype to = words.toNextBoundary();
    anchor_ = start + std::max<qsizetype>(0, from);
    SetCaret(to < 0 ? start + text.size() : start + to, true);
    OfferSelection();
}

// On the selected text itself, not in the blank after a line nor below the last one.
bool TMemo::OnSelection(QPoint point) const
{
    const qsizetype position = PositionAt(point);
    if (caret_ == anchor_ || position < SelectionStart() || position > SelectionEnd())
        return false;
    const qsizetype line = store_.LineAt(position);
    const QRect start = CaretRect(store_.LineStart(line));
    const qreal x = point.x() - start.left();
    return point.y() >= start.top() && point.y() <= start.bottom() && x >= 0
        && x <= Layout(line).lineAt(0).naturalTextWidth();
}

// From the start of one line to the end of the other with its line break, the caret at the
// end that is nearer to "to".
void TMemo::SelectLines(qsizetype from, qsizetype to)
{
    const auto end
        = [this](qsizetype line) { return line + 1 < store_.LineCount() ? store_.LineStart(line + 1) : store_.Size(); };
    if (to >= from) {
        anchor_ = store_.LineStart(from);
        SetCaret(end(to), true);
    } else {
        anchor_ = end(from);
        SetCaret(store_.LineStart(to), true);
    }
}

// Offers the selection to any window that takes text. Dropped back into the memo it moves
// there (the drop does that); dropped elsewhere as a move, it leaves the memo.
void TMemo::DragSelection()
{
    mightDrag_ = false;
    auto* data = new QMimeData;
    data->setText(SelectedText());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (action == Qt::MoveAction && drag->target() != viewport() && drag->target() != this)
        ReplaceSelection(QString(), Kind::Single);
}

void TMemo::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ShowDropCaret(PositionAt(event->position().toPoint()));
}

void TMemo::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    pointer_ = event->position().toPoint();
    ShowDropCaret(PositionAt(pointer_));
    if (!autoScroll_.isActive())
        AutoScroll();
}

void TMemo::dragLeaveEvent(QDragLeaveEvent* /*event*/)
{
    autoScroll_.stop();
    ShowDropCaret(std::nullopt);
}

void TMemo::dropEvent(QDropEvent* event)
{
    autoScroll_.stop();
    ShowDropCaret(std::nullopt);
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const qsizetype position = PositionAt(event->position().toPoint());
    if (event->source() != this || event->dropAction() != Qt::MoveAction) {
        ReplaceRange(position, 0, vcl::WithLfBreaks(event->mimeData()->text()), Kind::Single);
        return;
    }
    // Dropped on itself, the selection stays where it is.
    if (position >= SelectionStart() && position <= SelectionEnd()) {
        SetCaret(SelectionEnd(), false);
        return;
    }
    const vcl::TextMove move = vcl::MoveText(store_, SelectionStart(), SelectionEnd() - SelectionStart(), position);
    history_.Record(move.edit, Kind::Single);
    Apply(move.edit.position, move.edit.removed.size(), move.edit.inserted, move.movedEnd);
}

void TMemo::ShowDropCaret(std::optional<qsizetype> position)
{
    if (position == dropCaret_)
        return;
    dropCaret_ = position;
    viewport()->update();
}

// How far the pointer lies past the edges of view, in pixels; negative inside it.
int TMemo::PastEdge(QRect view) const
{
    return std::max({view.top() - pointer_.y(), pointer_.y() - view.bottom(), view.left() - pointer_.x(),
        pointer_.x() - view.right()});
}

// While the pointer selects outside the view, or drags text near its edge, the view turns
// toward it, the faster the farther the pointer is, as Qt's own text controls pace it.
void TMemo::AutoScroll()
{
    const bool dropping = dropCaret_.has_value();
    const QRect view = dropping
        ? viewport()->rect().adjusted(DragScrollMargin, DragScrollMargin, -DragScrollMargin, -DragScrollMargin)
        : viewport()->rect();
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
        step(*verticalScrollBar(), pointer_.y(), view.top(), view.bottom());
        step(*horizontalScrollBar(), pointer_.x(), view.left(), view.right());
        ShowDropCaret(PositionAt(pointer_));
    } else if (tripleClicked_)
        // The caret, kept in view, pulls the view along.
        SelectLines(*tripleClicked_, store_.LineAt(PositionAt(pointer_)));
    else
        SetCaret(PositionAt(pointer_), true);
    const int pace = std::max(past, 7);
    autoScroll_.start(4900 / (pace * pace), this);
}
