#pragma once

#include <QFont>
#include <QObject>

#include "rtl/UnicodeString.h"

class QWidget;

// The sender every event handler receives.
using TObject = QObject;

// How a control is placed when its parent is resized.
enum TAlign {
    alNone,  // stays where its bounds put it
    alTop,  // full inner width at the top, keeping its height
    alClient,  // all the inner space the alTop controls leave
};

// A font by family name and em height in pixels (character height without internal
// leading), with no style, in the system's window-text colour.
struct TFont {
    UnicodeString Name;
    int Height;
};

QFont ToQFont(const TFont& font);

// What the parent reads from each of its controls when it lays them out.
class TControl {
public:
    virtual ~TControl() = default;

    TAlign Align = alNone;
};

// Lays out parent's aligned children: the alTop ones stacked from the top in creation
// order, then each alClient one over the space left below them.
void AlignControls(QWidget& parent);
