#include "vcl/MemoAccessibleEvents.h"

#include <QAccessible>
#include <QWidget>
#include <algorithm>

#include "vcl/LineStore.h"
#include "vcl/MemoEditor.h"
#include "vcl/MemoNotice.h"

namespace vcl {

namespace {

int Offset(qsizetype position) { return static_cast<int>(position); }

void TellText(QObject& memo, const MemoChange& change, const LineStore& store)
{
    const int position = Offset(change.position);
    // The inserted units are read from the store only now that someone listens.
    const QString inserted = store.Slice(change.position, change.inserted);
    // The program's whole text, when it goes, is told by its length in spaces, as Qt's own text
    // controls tell every removal: its units would cost the bus about as much again as the text
    // that replaces it, and no screen reader speaks them. What the user deletes is told as it was.
    const QString removed = change.whole ? QString(change.removed.size(), u' ') : change.removed;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(&memo, position, inserted);
        event.setCursorPosition(Offset(change.caret));
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(&memo, position, removed);
        event.setCursorPosition(Offset(change.caret));
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(&memo, position, removed, inserted);
        event.setCursorPosition(Offset(change.caret));
        QAccessible::updateAccessibility(&event);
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
