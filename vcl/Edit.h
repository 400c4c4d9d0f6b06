#pragma once

#include <QLineEdit>

#include "rtl/UnicodeString.h"
#include "vcl/Controls.h"

enum TImeMode {
    imDontCare,
    imDisable,  // no input method while the box has the focus
};

// A single-line edit box.
class TEdit : public QLineEdit, public TControl {
public:
    explicit TEdit(QWidget* parent);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    void SetFont(const TFont& font) { setFont(ToQFont(font)); }
    // Typing and pasting accept only the digits 0 to 9; a paste with anything else is refused
    // whole. Text set by the program is taken as it is.
    void SetNumbersOnly(bool numbersOnly);
    void SetImeMode(TImeMode mode);

    UnicodeString Text() const;
    void SetText(const UnicodeString& text);

    // Input methods ask this before they compose text in the box.
    using QLineEdit::inputMethodQuery;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    TImeMode imeMode_ = imDontCare;
};
