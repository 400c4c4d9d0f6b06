#include "vcl/Edit.h"

#include <QKeyEvent>
#include <algorithm>
#include <limits>

#include "rtl/AsciiText.h"
#include "vcl/QtText.h"
#include "vcl/TypedText.h"

// No length limit of its own: Qt would stop the box at 32767 characters.
TEdit::TEdit(QWidget* parent) : QLineEdit(parent) { setMaxLength(std::numeric_limits<int>::max()); }

namespace {

// What a key would type, when it types anything: typed text (the keys of commands such as Ctrl+V
// and Backspace send a control character) and no modifier that makes it a command.
bool TypesText(const QKeyEvent& event)
{
    return vcl::IsTypedText(event.text())
        && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool IsDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return rtl::IsAsciiDigit(c.unicode()); });
}

}  // namespace

// Only what is typed is filtered, so that a code pasted with blanks or a hyphen reaches the
// program whole, to be trimmed there.
void TEdit::keyPressEvent(QKeyEvent* event)
{
    if (numbersOnly_ && TypesText(*event) && !IsDigits(event->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::SetImeMode(TImeMode mode)
{
    imeMode_ = mode;
    setAttribute(Qt::WA_InputMethodEnabled, mode != imDisable);
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled && imeMode_ == imDisable)
        return false;
    return QLineEdit::inputMethodQuery(query);
}

UnicodeString TEdit::Text() const { return vcl::ToUnicodeString(text()); }

void TEdit::SetText(const UnicodeString& text) { setText(vcl::ToQString(text)); }
