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
    // Typing accepts only the digits 0 to 9; a typed key with anything else is refused. A paste,
    // a drop or an input method's commit arrives as it is, as does text set by the program.
    void SetNumbersOnly(bool numbersOnly) { numbersOnly_ = numbersOnly; }
    void SetImeMode(TImeMode mode);

    UnicodeString Text() const;
    void SetText(const UnicodeString& text);

    // Input methods ask this before they compose text in the box.
    using QLineEdit::inputMethodQuery;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool numbersOnly_ = false;
    TImeMode imeMode_ = imDontCare;
};
