#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/UnicodeString.h"

namespace app {

// Makes line one listing line, "%-18s  %-s" counted in UTF-16 code units: the name padded on
// the right with spaces to 18 (a longer name is kept whole), two spaces, then the value
// unchanged. line keeps its storage, so a listing made in one line allocates for its longest.
inline void FormatMemberLine(UnicodeString& line, std::u16string_view name, std::u16string_view value)
{
    constexpr std::size_t NameWidth = 18;
    line.assign(name);
    if (line.size() < NameWidth)
        line.append(NameWidth - line.size(), u' ');
    line += u"  ";
    line += value;
}

}  // namespace app
