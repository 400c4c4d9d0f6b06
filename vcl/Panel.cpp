/*
 * Turns a bevel value into a QFrame style; anything but bvNone is raised.
 */
#include "vcl/Panel.h"

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    SetBevelOuter(bvRaised);
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    setFrameStyle(bevel == bvNone ? QFrame::NoFrame : QFrame::Panel | QFrame::Raised);
}
