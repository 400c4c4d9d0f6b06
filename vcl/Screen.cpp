/*
 * Shows and reports the busy cursor through Qt's application-wide stack of override cursors.
 */
#include "vcl/Screen.h"

#include <QCursor>
#include <QGuiApplication>

TCursor TScreen::Cursor() const { return QGuiApplication::overrideCursor() ? crHourGlass : crDefault; }

void TScreen::SetCursor(TCursor cursor) const
{
    if (cursor == crHourGlass) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    // Overrides stack, so one restore could merely uncover another; this empties the stack,
    // whoever pushed the entries.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
