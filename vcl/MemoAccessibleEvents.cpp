/*
 * Turns a memo's edits and caret moves into Qt accessibility events. TextChanged and CaretMoved
 * first Flush the lines that Appended has gathered, so clients hear of changes in the order they
 * happened, and both end in TellCaret, which compares the new caret and anchor with the last ones
 * it was given. When no client listens no event is sent, but that remembered pair is still
 * updated.
 */
#include "vcl/MemoAccessibleEvents.h"

#include <QAccessible>
#include <algorithm>
#include <utility>

namespace vcl {

namespace {

int Offset(qsizetype position) { return static_cast<int>(position); }

using Span = std::pair<qsizetype, qsizetype>;

// The selected span, or (-1, -1) when nothing is selected, as Qt's own text controls tell it.
Span Selection(qsizetype caret, qsizetype anchor)
{
    if (caret == anchor)
        return {-1, -1};
    return {std::min(caret, anchor), std::max(caret, anchor)};
}

}  // namespace

void MemoAccessibleEvents::TextChanged(
    qsizetype position, const QString& removed, const QString& inserted, qsizetype caret, qsizetype anchor)
{
    Flush();
    if (QAccessible::isActive() && !(removed.isEmpty() && inserted.isEmpty())) {
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(&memo_, Offset(position), inserted);
            event.setCursorPosition(Offset(caret));
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(&memo_, Offset(position), removed);
            event.setCursorPosition(Offset(caret));
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(&memo_, Offset(position), removed, inserted);
            event.setCursorPosition(Offset(caret));
            QAccessible::updateAccessibility(&event);
        }
    }
    TellCaret(caret, anchor);
}

void MemoAccessibleEvents::Appended(qsizetype position, QStringView lines)
{
    if (!QAccessible::isActive())
        return;
    // Only the first run sets the place; later ones are taken to follow on. Two units at 10 and
    // then more at 12 become one insertion at 10.
    if (appendedAt_ < 0)
        appendedAt_ = position;
    appended_.append(lines);
}

void MemoAccessibleEvents::Flush()
{
    if (appendedAt_ < 0)
        return;
    const qsizetype at = appendedAt_;
    // Emptied before the event goes out, so a Flush reached while clients handle it finds nothing
    // waiting.
    appendedAt_ = -1;
    const QString lines = std::exchange(appended_, QString());
    if (!QAccessible::isActive())
        return;
    QAccessibleTextInsertEvent event(&memo_, Offset(at), lines);
    event.setCursorPosition(Offset(caret_));
    QAccessible::updateAccessibility(&event);
}

void MemoAccessibleEvents::CaretMoved(qsizetype caret, qsizetype anchor)
{
    Flush();
    TellCaret(caret, anchor);
}

void MemoAccessibleEvents::TellCaret(qsizetype caret, qsizetype anchor)
{
    const Span selection = Selection(caret, anchor);
    const bool selectionMoved = selection != Selection(caret_, anchor_);
    const bool caretMoved = caret != caret_;
    // Stored before the activity test, so a client that starts listening later is not told of old
    // moves. Swapping caret and anchor, 2 and 5 for 5 and 2, sets caretMoved but not
    // selectionMoved.
    caret_ = caret;
    anchor_ = anchor;
    if (!QAccessible::isActive())
        return;
    if (selectionMoved) {
        QAccessibleTextSelectionEvent event(&memo_, Offset(selection.first), Offset(selection.second));
        event.setCursorPosition(Offset(caret));
        QAccessible::updateAccessibility(&event);
    }
    if (caretMoved) {
        QAccessibleTextCursorEvent event(&memo_, Offset(caret));
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace vcl
