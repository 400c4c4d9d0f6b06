#pragma once

#include <algorithm>
#include <cstddef>

#include "rtl/UnicodeString.h"

namespace app {

// One listing line, "%-18s  %-s" counted in UTF-16 code units: the name padded on the right
// with spaces to 18 (a longer name is kept whole), two spaces, then the value unchanged.
inline UnicodeString FormatMemberLine(const UnicodeString& name, const UnicodeString& value)
{
    constexpr std::size_t NameWidth = 18;
    UnicodeString line;
    line.reserve(std::max(name.size(), NameWidth) + 2 + value.size());
    line += name;
    if (line.size() < NameWidth)
        line.append(NameWidth - line.size(), u' ');
    line += u"  ";
    line += value;
    return line;
}

}  // namespace app
