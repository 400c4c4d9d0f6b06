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

namespace vcl {

// The hourglass from construction to the end of the scope, on every path out of it. The end
// sets the default cursor, as SetCursor(crDefault) does, not the cursor shown before.
class HourglassCursor {
public:
    HourglassCursor() { Screen().SetCursor(crHourGlass); }
    ~HourglassCursor() { Screen().SetCursor(crDefault); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

}  // namespace vcl
