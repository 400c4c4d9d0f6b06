#pragma once

#include <QFrame>

class QAccessibleInterface;
class QObject;
class QString;

#include "vcl/Controls.h"

enum TBevelCut {
    bvNone,
    bvRaised,
};

// A plain container for other controls; takes no keyboard focus.
class TPanel : public QFrame, public TControl {
public:
    explicit TPanel(QWidget* parent);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    void SetBevelOuter(TBevelCut bevel);
};

// Qt's accessibility factory for panels, installed by the application.
QAccessibleInterface* PanelAccessibleFactory(const QString& className, QObject* object);
