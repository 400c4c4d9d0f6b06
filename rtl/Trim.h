#pragma once

#include "rtl/UnicodeString.h"

// Strips leading and trailing code units <= U+0020 (space and control characters);
// U+3000 and every other character stay.
UnicodeString Trim(std::u16string_view text);
