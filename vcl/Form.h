#pragma once

#include <QWidget>
#include <functional>

#include "rtl/UnicodeString.h"
#include "vcl/Controls.h"

enum TBorderIcon : unsigned {
    biSystemMenu = 1u << 0,  // the system menu and the close box
    biMinimize = 1u << 1,
    biMaximize = 1u << 2,
};

enum TPosition {
    poDesigned,  // where its stored left and top put it
    poMainFormCenter,  // centred on the primary screen at its first showing
};

// The system colours a window background can take.
enum TColor {
    clBtnFace,
};

// A top-level window with a resizable frame. Its aligned children are laid out whenever
// it is resized.
class TForm : public QWidget {
public:
    TForm();

    void SetCaption(const UnicodeString& caption);
    void SetClientSize(int width, int height);
    void SetBorderIcons(unsigned icons);
    void SetColor(TColor color);
    void SetFont(const TFont& font);
    void SetPosition(TPosition position);

    // handler runs each time the window goes from hidden to shown, before it appears; what
    // escapes it is reported and the window is shown all the same.
    template <class Form> void SetOnShow(Form* form, void (Form::*handler)(TObject* Sender))
    {
        onShow_ = [form, handler] { (form->*handler)(form); };
    }

    // Shows the window: the show handler first, then placing at the first showing, then
    // the focus on the first control in tab order that takes it.
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CentreOnPrimaryScreen();

    std::function<void()> onShow_;
    TPosition position_ = poDesigned;
    bool shownBefore_ = false;
};
