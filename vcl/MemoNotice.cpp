/*
 * Holds the first line of a text as a notification's description, and takes its name, place and
 * parent from the memo's accessible interface, looked up at each query.
 */
#include "vcl/MemoNotice.h"

#include <QAccessible>

#include "vcl/QtText.h"

namespace vcl {

void MemoNotice::SetNews(QStringView text)
{
    const qsizetype end = text.indexOf(u'\n');
    // Without a break, end is -1 and the whole text counts as the line.
    QStringView line = text.first(end < 0 ? text.size() : end);
    // A surrogate pair at units 199 and 200 is left out whole, so 199 units remain.
    news_ = line.first(CutAt(line, MaxToldUnits)).toString();
}

QAccessibleInterface* MemoNotice::parent() const { return QAccessible::queryAccessibleInterface(&memo_); }

QString MemoNotice::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const QAccessibleInterface* memo = parent();
        return memo == nullptr ? QString() : memo->text(QAccessible::Name);
    }
    return t == QAccessible::Description ? news_ : QString();
}

// Where the memo is, so that a magnifier that follows notifications shows the memo.
QRect MemoNotice::rect() const
{
    const QAccessibleInterface* memo = parent();
    return memo == nullptr ? QRect() : memo->rect();
}

}  // namespace vcl
