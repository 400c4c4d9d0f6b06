/*
 * Turns an unmodified Return or Enter into click() and hands each other key, Ctrl+Enter included,
 * to QPushButton.
 */
#include "vcl/Button.h"

#include <QKeyEvent>

#include "vcl/QtText.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

void TButton::SetCaption(const UnicodeString& caption) { setText(vcl::ToQString(caption)); }

void TButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter comes with KeypadModifier, so that modifier doesn't count.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
