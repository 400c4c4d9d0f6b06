#include "vcl/MemoAccessible.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>

#include "vcl/LineStore.h"
#include "vcl/Memo.h"

namespace {

// A half-open range of positions, start included and end not; -1 in both means there is no such
// unit.
struct Span {
    qsizetype start = -1;
    qsizetype end = -1;
};

// Where each boundary kind is looked for in the lines around an offset.
std::optional<QTextBoundaryFinder::BoundaryType> FinderType(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return QTextBoundaryFinder::Grapheme;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    default:
        return std::nullopt;
    }
}

// A piece of the text around an offset: its line and the lines either side, with the LFs between
// them (not the one that ends the last). Units are found in it as Qt's own text interfaces find
// them in the whole text, between the boundaries that start or end an item, skipping those
// (inside a run of spaces) that do neither; a sentence longer than the piece is cut at its edges.
class Neighbourhood {
public:
    Neighbourhood(const vcl::LineStore& store, qsizetype offset, QTextBoundaryFinder::BoundaryType type)
    {
        const qsizetype line = store.LineAt(offset);
        const qsizetype last = std::min(line + 1, store.LineCount() - 1);
        // The piece runs from the start of the line before to the end of the line after, held
        // within the first and last lines, so a query costs three lines at most and not the whole
        // text. The LF of the piece's last line is left out.
        start_ = store.LineStart(std::max<qsizetype>(0, line - 1));
        const qsizetype end = store.LineStart(last) + store.LineLength(last);
        text_ = store.Slice(start_, end - start_);
        finder_ = QTextBoundaryFinder(type, text_);
    }

    // The nearest edge at or before position.
    qsizetype EdgeFrom(qsizetype position)
    {
        finder_.setPosition(position - start_);
        // A position that is no boundary has no reasons, so the walk can start in the middle of a
        // word. It stops at 0 even when that is no edge, and the -1 of a finder that has run out
        // becomes the start of the piece.
        while (!IsEdge() && finder_.toPreviousBoundary() > 0) {}
        return start_ + std::max<qsizetype>(0, finder_.position());
    }

    // The nearest edge after position, or the end of the piece.
    qsizetype EdgeAfter(qsizetype position)
    {
        finder_.setPosition(position - start_);
        // The first step is taken before any test, so an edge at position itself does not count:
        // in "ab cd", 0 gives 2 and 2 gives 3.
        while (finder_.toNextBoundary() >= 0 && finder_.position() < text_.size() && !IsEdge()) {}
        return start_ + (finder_.position() < 0 ? text_.size() : finder_.position());
    }

    qsizetype Start() const { return start_; }

    // The nearest boundary at or before position, or the next one after it, for the reason
    // asked (an item's start or its end); -1 when the piece has none.
    qsizetype ItemAtOrBefore(qsizetype position, QTextBoundaryFinder::BoundaryReason reason)
    {
        finder_.setPosition(position - start_);
        while (!(finder_.isAtBoundary() && finder_.boundaryReasons() & reason)) {
            if (finder_.toPreviousBoundary() < 0)
                return -1;
        }
        return start_ + finder_.position();
    }
    qsizetype ItemAfter(qsizetype position, QTextBoundaryFinder::BoundaryReason reason)
    {
        finder_.setPosition(position - start_);
        do {
            if (finder_.toNextBoundary() < 0)
                return -1;
        } while (!(finder_.boundaryReasons() & reason));
        return start_ + finder_.position();
    }

private:
    bool IsEdge() const
    {
        return finder_.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    }

    qsizetype start_;
    QString text_;
    QTextBoundaryFinder finder_;
};

// Line line, with the LF that ends it (the last line has none).
Span LineSpan(const vcl::LineStore& store, qsizetype line)
{
    const qsizetype start = store.LineStart(line);
    const qsizetype end = start + store.LineLength(line);
    return {start, line + 1 < store.LineCount() ? end + 1 : end};
}

// Words as Qt's own text controls find them: the blanks, the line breaks and the signs between two
// words are no word of their own, and an offset among them is in the word before (the first word,
// before any); before and after are the words either side of that one.
Span WordSpan(const vcl::LineStore& store, qsizetype offset, int where)
{
    Neighbourhood around(store, offset, QTextBoundaryFinder::Word);
    qsizetype start = around.ItemAtOrBefore(offset, QTextBoundaryFinder::StartOfItem);
    if (start < 0)
        start = around.ItemAfter(offset, QTextBoundaryFinder::StartOfItem);
    if (start >= 0 && where < 0)
        start = start > around.Start() ? around.ItemAtOrBefore(start - 1, QTextBoundaryFinder::StartOfItem) : -1;
    else if (start >= 0 && where > 0)
        start = around.ItemAfter(start, QTextBoundaryFinder::StartOfItem);
    const qsizetype end = start < 0 ? -1 : around.ItemAfter(start, QTextBoundaryFinder::EndOfItem);
    return end > start ? Span{start, end} : Span{};
}

// -1 before, 0 at, 1 after offset.
Span UnitSpan(const vcl::LineStore& store, qsizetype offset, QAccessible::TextBoundaryType type, int where)
{
    if (type == QAccessible::NoBoundary)
        return where == 0 ? Span{0, store.Size()} : Span{};
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        const qsizetype line = store.LineAt(offset) + where;
        return line < 0 || line >= store.LineCount() ? Span{} : LineSpan(store, line);
    }
    if (type == QAccessible::WordBoundary)
        return WordSpan(store, offset, where);
    const std::optional<QTextBoundaryFinder::BoundaryType> finderType = FinderType(type);
    if (!finderType || (where == 0 && type == QAccessible::CharBoundary && offset == store.Size()))
        return {};
    Neighbourhood around(store, offset, *finderType);
    Span span;
    if (where < 0) {
        span.end = around.EdgeFrom(offset);
        if (span.end <= around.Start())
            return {};
        span.start = around.EdgeFrom(span.end - 1);
    } else {
        span.start = where == 0 ? around.EdgeFrom(offset) : around.EdgeAfter(offset);
        span.end = around.EdgeAfter(span.start);
    }
    return span.start < span.end ? span : Span{};
}

QString TextOf(const vcl::LineStore& store, Span span, int* startOffset, int* endOffset)
{
    *startOffset = static_cast<int>(span.start);
    *endOffset = static_cast<int>(span.end);
    return span.start < 0 ? QString() : store.Slice(span.start, span.end - span.start);
}

}  // namespace

TMemoAccessible::TMemoAccessible(TMemo& memo) : QAccessibleWidget(&memo, QAccessible::EditableText) {}

TMemo& TMemoAccessible::Memo() const { return *static_cast<TMemo*>(widget()); }

const vcl::MemoEditor& TMemoAccessible::Editor() const { return Memo().Editor(); }

const vcl::LineStore& TMemoAccessible::Store() const { return Editor().Store(); }

void* TMemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The pointer leaves as void*, so the cast must first select the base class asked for, whose
    // address may differ from this.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TMemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.editable = true;
    state.selectableText = true;
    return state;
}

qsizetype TMemoAccessible::Clamped(int offset) const
{
    const qsizetype size = Store().Size();
    return offset < 0 ? size : std::min<qsizetype>(offset, size);
}

void TMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const vcl::MemoEditor& editor = Editor();
    const bool selected = selectionIndex == 0 && editor.HasSelection();
    *startOffset = selected ? static_cast<int>(editor.SelectionStart()) : 0;
    *endOffset = selected ? static_cast<int>(editor.SelectionEnd()) : 0;
}

int TMemoAccessible::selectionCount() const { return Editor().HasSelection() ? 1 : 0; }

void TMemoAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TMemoAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        Memo().Select(Editor().Caret(), Editor().Caret());
}

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The caret goes to endOffset, so a start beyond the end selects the same text with the caret
    // at its front.
    if (selectionIndex == 0)
        Memo().Select(Clamped(startOffset), Clamped(endOffset));
}

int TMemoAccessible::cursorPosition() const { return static_cast<int>(Editor().Caret()); }

void TMemoAccessible::setCursorPosition(int position) { Memo().Select(Clamped(position), Clamped(position)); }

QString TMemoAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype start = Clamped(startOffset);
    return Store().Slice(start, std::max<qsizetype>(0, Clamped(endOffset) - start));
}

QString TMemoAccessible::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    return TextOf(Store(), UnitSpan(Store(), Clamped(offset), boundaryType, -1), startOffset, endOffset);
}

QString TMemoAccessible::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    return TextOf(Store(), UnitSpan(Store(), Clamped(offset), boundaryType, 1), startOffset, endOffset);
}

QString TMemoAccessible::textAtOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    return TextOf(Store(), UnitSpan(Store(), Clamped(offset), boundaryType, 0), startOffset, endOffset);
}

int TMemoAccessible::characterCount() const { return static_cast<int>(Store().Size()); }

// Offsets outside the text have no box, the negative ones among them, as in Qt's own text
// controls: a client that asks for the extents of a range unites the box of every offset in it.
QRect TMemoAccessible::characterRect(int offset) const
{
    const TMemo& memo = Memo();
    if (offset < 0 || offset > characterCount())
        return {};
    const QRect rect = memo.CharacterRect(offset);
    return rect.isNull() ? rect : QRect(memo.viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TMemoAccessible::offsetAtPoint(const QPoint& point) const
{
    const TMemo& memo = Memo();
    const QPoint inside = memo.viewport()->mapFromGlobal(point);
    // PositionAt gives the nearest position even for a point elsewhere, so the area is tested
    // first.
    return memo.viewport()->rect().contains(inside) ? static_cast<int>(memo.PositionAt(inside)) : -1;
}

void TMemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The start is shown last, so it is the end that may leave the view when both do not fit.
    Memo().ShowPosition(Clamped(endIndex));
    Memo().ShowPosition(Clamped(startIndex));
}

QString TMemoAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void TMemoAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, QString()); }

void TMemoAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void TMemoAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    const qsizetype start = Clamped(startOffset);
    // Positions in the store count a break as one LF, so text is converted before it goes in.
    // Equal offsets insert and empty text deletes, which is how insertText and deleteText use
    // this.
    Memo().ReplaceText(start, std::max<qsizetype>(0, Clamped(endOffset) - start), vcl::WithLfBreaks(text));
}

QAccessibleInterface* MemoAccessibleFactory(const QString& /*className*/, QObject* object)
{
    // Qt asks the factory about objects of other classes too, and TMemo declares no meta-object of
    // its own, so the cast decides and not className. Null leaves the object to other factories.
    auto* memo = dynamic_cast<TMemo*>(object);
    // Qt's accessibility cache owns the interface and deletes it with the memo.
    return memo == nullptr ? nullptr : new TMemoAccessible(*memo);
}
