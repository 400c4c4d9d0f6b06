#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

// What the default error report showed.
struct ErrorReport {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool modal;
};

// Runs action; when it brings up a modal message box, reads the box and presses its OK
// button. nullopt when action returned without showing one.
std::optional<ErrorReport> ReportShownBy(const std::function<void()>& action);

// The title the default error report carries: the running executable's file name.
QString DefaultTitle();
