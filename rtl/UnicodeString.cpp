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

// The code point of the unit at text[i], advancing i over the second unit of a pair; a lone
// surrogate is U+FFFD.
char32_t CodePointAt(std::u16string_view text, std::size_t& i)
{
    const char16_t unit = text[i];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
        return 0x10000 + ((unit - 0xD800) << 10) + (text[i] - 0xDC00);
    }
    return Replacement;
}

// Writes the UTF-16 of text at out, returning the end of what was written. ASCII and the
// 3-byte forms that need no range check (kana, kanji: nearly every text of a reply) are taken
// inline; every other sequence goes through DecodeUtf8.
char16_t* PutUtf16Text(std::string_view text, char16_t* out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        // E1 to EF but ED: no overlong form or surrogate can start with these.
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 2 < size && IsContinuation(bytes[i + 1])
            && IsContinuation(bytes[i + 2])) {
            *out++ = static_cast<char16_t>(
                ((lead & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu));
            i += 3;
            continue;
        }
        out = PutUtf16(out, DecodeUtf8(text, i));
    }
    return out;
}

}  // namespace

// Both conversions run on every name and text the XML layer hands over, so they write
// into a buffer sized for the longest result and copy ASCII without decoding.

// An ASCII text (nearly every tag name) takes one byte per unit, so a short one fits the
// string's own storage and is copied in one pass; from the first other unit on, a unit never
// takes more than 3 bytes: a pair (2 units) takes 4, a lone surrogate the 3 of U+FFFD.
std::string rtl::ToUtf8(std::u16string_view text)
{
    std::string out(text.size(), '\0');
    std::size_t i = 0;
    for (; i < text.size() && text[i] < 0x80; ++i)
        out[i] = static_cast<char>(text[i]);
    if (i == text.size())
        return out;
    out.resize(i + 3 * (text.size() - i));
    char* write = out.data() + i;
    for (; i < text.size(); ++i)
        write = PutUtf8(write, CodePointAt(text, i));
    out.resize(static_cast<std::size_t>(write - out.data()));
    return out;
}

// Every unit takes one byte at least, and an ASCII one exactly its own, so an ASCII text
// (nearly every name) is compared byte for unit and nothing is encoded.
bool rtl::IsUtf8Of(std::string_view bytes, std::u16string_view text)
{
    if (bytes.size() < text.size())
        return false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] < 0x80; ++i)
        if (bytes[i] != static_cast<char>(text[i]))
            return false;
    std::size_t at = i;
    for (; i < text.size(); ++i) {
        std::array<char, 4> encoded{};
        const char* end = PutUtf8(encoded.data(), CodePointAt(text, i));
        const std::string_view expected(encoded.data(), static_cast<std::size_t>(end - encoded.data()));
        if (bytes.substr(at, expected.size()) != expected)
            return false;
        at += expected.size();
    }
    return at == bytes.size();
}

// Never more UTF-16 units than bytes: a sequence gives at most as many units as it has
// bytes, and a replacement takes at least one byte. A short text is decoded on the stack
// and copied once at its length, so it takes no more room than it needs.
UnicodeString rtl::FromUtf8(std::string_view text)
{
    constexpr std::size_t ShortText = 256;
    if (text.size() <= ShortText) {
        std::array<char16_t, ShortText> units;  // written before it is read
        return UnicodeString(units.data(), PutUtf16Text(text, units.data()));
    }
    UnicodeString out;
    AssignFromUtf8(out, text);
    return out;
}

void rtl::AssignFromUtf8(UnicodeString& out, std::string_view text)
{
    out.resize(text.size());
    out.resize(static_cast<std::size_t>(PutUtf16Text(text, out.data()) - out.data()));
}

UnicodeString IntToStr(long long value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return UnicodeString(digits.data(), end);
}
