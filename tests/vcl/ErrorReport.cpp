/*
 * Reads and dismisses a modal message box from inside its own event loop, because the action that
 * shows the box does not return until it is closed.
 */
#include "tests/vcl/ErrorReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

std::optional<ErrorReport> ReportShownBy(const std::function<void()>& action)
{
    std::optional<ErrorReport> report;
    // Fires only inside an event loop, so only inside the box's own modal loop.
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&report] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        report = ErrorReport{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->isModal()};
        // The box has to go either way, or action would not return.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->close();
    });
    probe.start(0);
    action();
    probe.stop();
    return report;
}

// The link resolves to the executable's full path, of which the part after the last slash is
// taken.
QString DefaultTitle() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', -1); }
