#include "rtl/UnicodeString.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Writes cp at out, returning the end of what was written (1 to 4 bytes).
char* PutUtf8(char* out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Writes cp at out, returning the end of what was written (1 or 2 units).
char16_t* PutUtf16(char16_t* out, char32_t cp)
{
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    return out;
}

// Decodes one code point at text[i], advancing i past it; rejects overlong forms,
// surrogates and values above U+10FFFF.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return Replacement;
    }
    for (int k = 0; k < length; ++k) {
        if (i >= text.size() || !IsContinuation(static_cast<unsigned char>(text[i])))
            return Replacement;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return Replacement;
    return cp;
}

}  // namespace

// Both conversions run on every name and text the XML layer hands over, so they write
// into a buffer sized for the longest result, trim it once, and copy ASCII without decoding.

// An ASCII text (nearly every tag name) takes one byte per unit, so a short one fits the
// string's own storage; otherwise a unit never takes more than 3 bytes: a pair (2 units)
// takes 4, a lone surrogate the 3 of U+FFFD.
std::string rtl::ToUtf8(std::u16string_view text)
{
    const auto wide = std::find_if(text.begin(), text.end(), [](char16_t unit) { return unit >= 0x80; });
    std::string out(wide == text.end() ? text.size() : 3 * text.size(), '\0');
    char* write = std::transform(text.begin(), wide, out.data(), [](char16_t unit) { return static_cast<char>(unit); });
    for (auto i = static_cast<std::size_t>(wide - text.begin()); i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            *write++ = static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            write = PutUtf8(write, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            write = PutUtf8(write, Replacement);
        } else {
            write = PutUtf8(write, unit);
        }
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    return out;
}

// Never more UTF-16 units than bytes: a sequence gives at most as many units as it has
// bytes, and a replacement takes at least one byte.
UnicodeString rtl::FromUtf8(std::string_view text)
{
    UnicodeString out(text.size(), u'\0');
    char16_t* write = out.data();
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            *write++ = byte;
            ++i;
        } else {
            write = PutUtf16(write, DecodeUtf8(text, i));
        }
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    return out;
}

UnicodeString IntToStr(long long value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return UnicodeString(digits.data(), end);
}
