#pragma once

#include "rtl/UnicodeString.h"

class TMemo;

// The lines of a memo, one per line of its store, but for the empty line that follows a
// text ending in a line break: that one is where the caret can stand, not one of Lines.
class TMemoLines {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}
    TMemoLines(const TMemoLines&) = delete;
    TMemoLines& operator=(const TMemoLines&) = delete;

    // Appends line and a line break in amortised O(line's length); the view catches up when
    // control returns to the event loop.
    void Add(const UnicodeString& line);
    int Count() const;
    // EListError unless 0 <= index < Count().
    UnicodeString Strings(int index) const;
    // The whole text, lines separated by CR LF.
    UnicodeString Text() const;

private:
    TMemo& memo_;
};
