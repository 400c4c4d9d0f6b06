#include "AsciiText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

TEST(AsciiText, FoldsOnlyAsciiLettersAndTrimsOnlyTheGivenBytes)
{
    const struct {
        std::string_view a;
        std::string_view b;
        bool equal;
        bool contains;  // a contains b
    } compares[] = {
        {"Content-Length", "content-LENGTH", true, true}, {"gzip, CHUNKED", "chunked", false, true},
        {"chunke", "chunked", false, false}, {"", "", true, true},
        {"\xC3\x84", "\xC3\xA4", false, false},  // only ASCII letters have a case
        {"[@`{", "{`@[", false, false},  // the bytes beside the letters keep theirs
    };
    for (const auto& c : compares) {
        EXPECT_EQ(rtl::EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " = " << c.b;
        EXPECT_EQ(rtl::ContainsIgnoringCase(c.a, c.b), c.contains) << c.a << " contains " << c.b;
    }

    const struct {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    } trims[] = {
        {" \t keep-alive \t", rtl::HttpBlanks, "keep-alive"},
        {"a b", rtl::HttpBlanks, "a b"},
        {" \t ", rtl::HttpBlanks, ""},
        {"\r\nx\r\n", rtl::HttpBlanks, "\r\nx\r\n"},
        {"\"quoted\"", "\"", "quoted"},
    };
    for (const auto& t : trims)
        EXPECT_EQ(rtl::TrimBytes(t.text, t.blanks), t.trimmed) << t.text;
}

TEST(AsciiText, DecimalNumbersAreDigitsOnlyWithinTheirType)
{
    EXPECT_EQ(rtl::DecimalNumber<unsigned>("0080"), 80u);
    EXPECT_EQ(rtl::DecimalNumber<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    for (const std::string_view text : {"", "+1", "-1", " 1", "1 ", "1a", "0x10", "18446744073709551616"})
        EXPECT_EQ(rtl::DecimalNumber<std::uint64_t>(text), std::nullopt) << '"' << text << '"';
}
