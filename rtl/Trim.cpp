/*
 * Narrows a range from both ends and copies what is left; a text of blanks alone gives an empty
 * string.
 */
#include "rtl/Trim.h"

UnicodeString Trim(std::u16string_view text)
{
    const auto blank = [](char16_t unit) { return unit <= u' '; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return UnicodeString(text.substr(first, last - first));
}
