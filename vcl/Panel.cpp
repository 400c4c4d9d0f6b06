#include "vcl/Panel.h"

#include <QAccessibleWidget>

// Qt exposes a plain frame with the role of a top-level frame, which screen readers take for a
// window of its own, never active, and whose controls' focus they then ignore: a panel is a pane
// of the window it stands in.
QAccessibleInterface* PanelAccessibleFactory(const QString& /*className*/, QObject* object)
{
    auto* panel = dynamic_cast<TPanel*>(object);
    // Qt's accessibility cache owns the interface and deletes it with the panel.
    return panel == nullptr ? nullptr : new QAccessibleWidget(panel, QAccessible::Pane);
}

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    SetBevelOuter(bvRaised);
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    setFrameStyle(bevel == bvNone ? QFrame::NoFrame : QFrame::Panel | QFrame::Raised);
}
