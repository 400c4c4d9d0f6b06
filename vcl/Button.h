#pragma once

#include <QPushButton>

#include "rtl/UnicodeString.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"

// A push button that is never a dialog's default or cancel button: Space, Enter or Return
// while it has the focus click it, and nothing else does but the mouse.
class TButton : public QPushButton, public TControl {
public:
    explicit TButton(QWidget* parent);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    void SetCaption(const UnicodeString& caption);

    // handler runs on every click, with this button as Sender; what escapes it is reported.
    template <class Form> void SetOnClick(Form* form, void (Form::*handler)(TObject* Sender))
    {
        connect(this, &QPushButton::clicked, form,
            [this, form, handler] { Application->HandleEvent([&] { (form->*handler)(this); }); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
