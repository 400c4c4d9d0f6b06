#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

// Ends the process at the first expose of a top-level window, the first frame, saying so on
// stdout; the caller times the process from its start. Nothing is torn down, alike for both
// windows timed.
class EndAtFirstFrame : public QObject {
public:
    EndAtFirstFrame() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched)
            && static_cast<QWindow*>(watched)->isExposed()) {
            std::puts("frame");
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};
