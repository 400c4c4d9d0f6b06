#include "vcl/MemoAccessibleEvents.h"

#include <QAccessible>
#include <QWidget>
#include <algorithm>

#include "vcl/LineStore.h"
#include "vcl/MemoEditor.h"
#include "vcl/MemoNotice.h"
#include "vcl/QtText.h"

namespace vcl {

namespace {

int Offset(qsizetype position) { return static_cast<int>(position); }

// An event carries its units in one message of the accessibility bus, which a client takes whole
// and the bus refuses past 128 MiB, cutting the program off for good: a longer change is told in
// pieces of at most this many, in order, each where the text then stands. A piece of UTF-16 units
// is at most three times as many bytes on the bus.
constexpr qsizetype MaxUnitsPerEvent = qsizetype{1} << 20;

// The end of the piece of text that starts at from.
qsizetype PieceEnd(QStringView text, qsizetype from) { return CutAt(text, from + MaxUnitsPerEvent); }

void Tell(QAccessibleTextCursorEvent& event, const MemoChange& change)
{
    event.setCursorPosition(Offset(change.caret));
    QAccessible::updateAccessibility(&event);
}

void TellText(QObject& memo, const MemoChange& change, const LineStore& store)
{
    const int position = Offset(change.position);
    // The inserted units are read from the store only now that someone listens.
    const QStringView inserted = QStringView(store.Units()).sliced(change.position, change.inserted);
    // The program's whole text, when it goes, is told by its length in spaces, as Qt's own text
    // controls tell every removal: its units would cost the bus about as much again as the text
    // that replaces it, and no screen reader speaks them. What the user deletes is told as it was.
    const auto removed = [&change](qsizetype from, qsizetype to) {
        return change.whole ? QString(to - from, u' ') : change.removed.sliced(from, to - from);
    };
    if (!change.removed.isEmpty() && !inserted.isEmpty() && change.removed.size() <= MaxUnitsPerEvent
        && inserted.size() <= MaxUnitsPerEvent) {
        QAccessibleTextUpdateEvent event(&memo, position, removed(0, change.removed.size()), inserted.toString());
        Tell(event, change);
        return;
    }
    for (qsizetype from = 0; from < change.removed.size();) {
        const qsizetype to = PieceEnd(change.removed, from);
        QAccessibleTextRemoveEvent event(&memo, position, removed(from, to));
        Tell(event, change);
        from = to;
    }
    for (qsizetype from = 0; from < inserted.size();) {
        const qsizetype to = PieceEnd(inserted, from);
        QAccessibleTextInsertEvent event(
            &memo, Offset(change.position + from), inserted.sliced(from, to - from).toString());
        Tell(event, change);
        from = to;
    }
}

}  // namespace

MemoAccessibleEvents::~MemoAccessibleEvents()
{
    if (notice_ != 0)
        QAccessible::deleteAccessibleInterface(notice_);
}

void MemoAccessibleEvents::Changed(const MemoChange& change, const LineStore& store)
{
    if (!QAccessible::isActive())
        return;
    if (change.TextChanged())
        TellText(memo_, change, store);
    if ((change.whole || change.appended) && change.inserted > 0 && memo_.isActiveWindow())
        TellNews(change, store);
    if (change.SelectionChanged()) {
        // No selection is told as (-1, -1), as Qt's own text controls tell it.
        const bool none = change.caret == change.anchor;
        QAccessibleTextSelectionEvent event(&memo_, none ? -1 : Offset(std::min(change.caret, change.anchor)),
            none ? -1 : Offset(std::max(change.caret, change.anchor)));
        event.setCursorPosition(Offset(change.caret));
        QAccessible::updateAccessibility(&event);
    }
    // The bus does not report the caret after a change of text, so it is told here too.
    if (change.CaretMoved()) {
        QAccessibleTextCursorEvent event(&memo_, Offset(change.caret));
        QAccessible::updateAccessibility(&event);
    }
}

// The program's text, new in the memo while the focus is elsewhere in its window (on the button
// that made it): screen readers do not speak a change of text outside the focus, but they speak a
// notification. The text a window opens with is not news: the window is not active yet.
void MemoAccessibleEvents::TellNews(const MemoChange& change, const LineStore& store)
{
    if (notice_ == 0)
        notice_ = QAccessible::registerAccessibleInterface(new MemoNotice(memo_));
    auto* notice = static_cast<MemoNotice*>(QAccessible::accessibleInterface(notice_));
    notice->SetNews(store.Slice(change.position, std::min(change.inserted, MemoNotice::MaxToldUnits + 1)));
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace vcl
