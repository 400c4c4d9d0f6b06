#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

// Byte-wise helpers for protocol text (HTTP heads, cookies, URLs), where only the ASCII
// letters have a letter case and every other byte compares as itself.
namespace rtl {

constexpr char AsciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

}  // namespace rtl
