#pragma once

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

// Character and number helpers for protocol and markup text (HTTP heads, cookies, URLs, XML
// values). Only the ASCII letters have a letter case and only the ASCII digits are digits,
// whatever locale the process runs in; every other byte compares as itself.
namespace rtl {

constexpr char AsciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A code unit of any width (a byte, a UTF-16 unit) that is one of '0' to '9'.
constexpr bool IsAsciiDigit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }

// A code unit that is one of 'A' to 'Z' or 'a' to 'z'.
constexpr bool IsAsciiLetter(char32_t c) noexcept { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// A text of one or more bytes, each an ASCII digit.
constexpr bool IsAsciiDigits(std::string_view text) noexcept
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

// A text of one or more bytes, each an ASCII letter.
constexpr bool IsAsciiLetters(std::string_view text) noexcept
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiLetter(c); });
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Every text contains the empty part, the empty text included.
constexpr bool ContainsIgnoringCase(std::string_view text, std::string_view part) noexcept
{
    return part.empty() || std::search(text.begin(), text.end(), part.begin(), part.end(), [](char x, char y) {
        return AsciiLower(x) == AsciiLower(y);
    }) != text.end();
}

// Spaces and horizontal tabs: the blanks that surround HTTP header values and cookie parts.
inline constexpr std::string_view HttpBlanks = " \t";

// Strips the given bytes from both ends; an all-blank text becomes empty.
constexpr std::string_view TrimBytes(std::string_view text, std::string_view blanks = HttpBlanks) noexcept
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A whole text of decimal digits (no sign, no blank, nothing after them) within Number's
// range, as protocol numbers are written; nullopt for anything else.
template <class Number> constexpr std::optional<Number> DecimalNumber(std::string_view text) noexcept
{
    static_assert(std::is_unsigned_v<Number>, "an unsigned type: from_chars then takes no sign");
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A whole text of decimal digits as DecimalNumber reads it, except that a number beyond
// Number's range is taken as its largest value, as cookie attributes are read.
template <class Number> constexpr std::optional<Number> SaturatedDecimalNumber(std::string_view text) noexcept
{
    static_assert(std::is_integral_v<Number>);
    if (!IsAsciiDigits(text))
        return std::nullopt;
    constexpr Number Largest = std::numeric_limits<Number>::max();
    Number value{};
    for (const char c : text) {
        const auto digit = static_cast<Number>(c - '0');
        if (value > (Largest - digit) / 10)
            return Largest;
        value = static_cast<Number>(value * 10 + digit);
    }
    return value;
}

}  // namespace rtl
