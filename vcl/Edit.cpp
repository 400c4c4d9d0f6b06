#include "vcl/Edit.h"

#include <QRegularExpressionValidator>
#include <limits>

#include "vcl/QtText.h"

// No length limit of its own: Qt would stop the box at 32767 characters.
TEdit::TEdit(QWidget* parent) : QLineEdit(parent) { setMaxLength(std::numeric_limits<int>::max()); }

void TEdit::SetNumbersOnly(bool numbersOnly)
{
    // The validator is a child of the box, so the box owns it.
    setValidator(
        numbersOnly ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this) : nullptr);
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
