/*
 * Reads the text one symbol at a time: ReadSymbol maps ASCII and full-width forms to the same
 * digit or hyphen, and ParsePostcode enforces their order and builds the number.
 */
#include "service/Postcode.h"

namespace service {
namespace {

constexpr std::string_view FullWidthPrefix = "\xEF\xBC";  // U+FF00 to U+FF3F
constexpr unsigned char FullWidthZero = 0x90;  // U+FF10
constexpr unsigned char FullWidthHyphen = 0x8D;  // U+FF0D

enum class Symbol { Digit, Hyphen, Other };

struct Read {
    Symbol symbol;
    int digit;
    std::size_t length;
};

// The text must not be empty, as its first byte is read without a check.
Read ReadSymbol(std::string_view text)
{
    const auto first = static_cast<unsigned char>(text.front());
    if (first >= '0' && first <= '9')
        return {Symbol::Digit, first - '0', 1};
    if (first == '-')
        return {Symbol::Hyphen, 0, 1};
    if (text.size() >= 3 && text.starts_with(FullWidthPrefix)) {
        const auto last = static_cast<unsigned char>(text[2]);
        // The ten digits are consecutive in the last UTF-8 byte, so 0x95 gives 0x95 - 0x90 = 5.
        if (last >= FullWidthZero && last <= FullWidthZero + 9)
            return {Symbol::Digit, last - FullWidthZero, 3};
        if (last == FullWidthHyphen)
            return {Symbol::Hyphen, 0, 3};
    }
    return {Symbol::Other, 0, 1};
}

}  // namespace

std::optional<std::uint32_t> ParsePostcode(std::string_view utf8)
{
    std::uint32_t code = 0;
    int digits = 0;
    bool hyphen = false;
    while (!utf8.empty()) {
        const Read read = ReadSymbol(utf8);
        utf8.remove_prefix(read.length);
        // Only one hyphen passes, and only right after the third digit: "060-0000" gives 600000,
        // "0600-000" nullopt.
        if (read.symbol == Symbol::Hyphen && digits == 3 && !hyphen) {
            hyphen = true;
        } else if (read.symbol == Symbol::Digit && digits < 7) {
            code = code * 10 + static_cast<std::uint32_t>(read.digit);
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // Catches empty and short input; an eighth digit was already refused in the loop.
    if (digits != 7)
        return std::nullopt;
    return code;
}

}  // namespace service
