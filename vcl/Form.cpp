/*
 * Wraps a Qt top-level window. The setters translate captions, fonts, colours and border icons
 * into QWidget properties, and setVisible adds the show handler, centring and first focus around
 * Qt's own showing. The handler runs through Application, so that object must exist before a
 * window with a handler is shown.
 */
#include "vcl/Form.h"

#include <QGuiApplication>
#include <QScreen>

#include "vcl/Application.h"
#include "vcl/QtText.h"

TForm::TForm() { SetBorderIcons(biSystemMenu | biMinimize | biMaximize); }

void TForm::SetCaption(const UnicodeString& caption) { setWindowTitle(vcl::ToQString(caption)); }

void TForm::SetClientSize(int width, int height) { resize(width, height); }

void TForm::SetBorderIcons(unsigned icons)
{
    // CustomizeWindowHint turns off Qt's default title bar hints, so only the buttons added below
    // are asked for.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
}

void TForm::SetColor(TColor color)
{
    QPalette colours = palette();
    if (color == clBtnFace)
        colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font) { setFont(ToQFont(font)); }

void TForm::SetPosition(TPosition position) { position_ = position; }

void TForm::setVisible(bool visible)
{
    const bool showing = visible && !isVisible();
    if (showing && onShow_)
        Application->HandleEvent(onShow_);
    // Centring follows the handler, so a size the handler sets counts.
    if (showing && !shownBefore_ && position_ == poMainFormCenter)
        CentreOnPrimaryScreen();
    QWidget::setVisible(visible);
    if (showing && !shownBefore_ && !focusWidget())
        focusNextPrevChild(true);
    shownBefore_ = shownBefore_ || showing;
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AlignControls(*this);
}

void TForm::CentreOnPrimaryScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A window 800 wide on a screen area 1920 wide that starts at 0 gets left (1920 - 800) / 2 =
    // 560.
    move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 2);
}
