#include "vcl/Panel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Qt exposes a plain frame with the role of a top-level frame, which screen readers take for a
// window of its own, never active, and whose controls' focus they then ignore: a panel is a pane
// of the window it stands in.
QAccessibleInterface* PanelAccessibleFactory(const QString& /*className*/, QObject* object)
{
    auto* panel = dynamic_cast<TPanel*>(object);
    // Qt's accessibility cache owns the interface and deletes it with the panel.
    return panel == nullptr ? nullptr : new QAccessibleWidget(panel, QAccessible::Pane);
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    SetBevelOuter(bvRaised);
    // Qt keeps one copy of the factory, however many panels install it.
    QAccessible::installFactory(PanelAccessibleFactory);
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    setFrameStyle(bevel == bvNone ? QFrame::NoFrame : QFrame::Panel | QFrame::Raised);
}
