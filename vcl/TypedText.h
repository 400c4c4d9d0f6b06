#pragma once

#include <QString>
#include <algorithm>

namespace vcl {

// A key's text is typed whole unless it holds a control character, which the keys that mean
// something else send (Enter, Tab, Backspace, Escape, and Ctrl with a letter). Characters outside
// the BMP, format characters (joiners, bidirectional marks) and combining marks are typed like any
// other.
inline bool IsTypedText(const QString& text)
{
    return !text.isEmpty()
        && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace vcl
