/*
 * Converts a node's text to int: trims XML blanks, takes at most one sign, then accumulates digits
 * under a range check. Null is reported with a different source type than malformed or
 * out-of-range text.
 */
#include "xmlnode/VarToInt.h"

#include <climits>

#include "rtl/AsciiText.h"

namespace {

bool IsXMLBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; }

// XML blanks (CR and LF among them) off UTF-16 text; rtl::TrimBytes trims protocol bytes.
std::u16string_view TrimXMLBlanks(std::u16string_view text)
{
    while (!text.empty() && IsXMLBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsXMLBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

int VarToInt(const xmlnode::NodeValue& value)
{
    if (!value)
        throw EVariantTypeCastError(u"Null", u"Integer");
    const auto fail = [] { return EVariantTypeCastError(u"UnicodeString", u"Integer"); };
    std::u16string_view text = TrimXMLBlanks(*value);
    const bool negative = !text.empty() && text.front() == u'-';
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+'))
        text.remove_prefix(1);
    // Blank text and a lone sign must fail here, as the digit loop would let them through as 0.
    if (text.empty())
        throw fail();
    // Accumulated as a magnitude that may reach 2^31 for INT_MIN.
    long long magnitude = 0;
    for (const char16_t unit : text) {
        if (!rtl::IsAsciiDigit(unit))
            throw fail();
        magnitude = magnitude * 10 + (unit - u'0');
        // Checking after each digit keeps magnitude far below the long long limit, however many
        // digits follow.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            throw fail();
    }
    // 2147483648 passes the loop but fits an int only with a minus sign.
    if (!negative && magnitude > INT_MAX)
        throw fail();
    return static_cast<int>(negative ? -magnitude : magnitude);
}
