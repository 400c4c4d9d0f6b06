#pragma once

enum TCursor : int {
    crDefault = 0,
    crHourGlass = -11,
};

// The cursor shown over every window of the program. Qt holds it; this view keeps nothing.
class TScreen {
public:
    TCursor Cursor() const;
    // crHourGlass puts the busy cursor over every window; crDefault gives each its own back.
    void SetCursor(TCursor cursor) const;
};

inline TScreen Screen() { return {}; }
