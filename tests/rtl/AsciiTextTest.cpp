/*
 * Pins down the ASCII helpers for comparing, trimming, reading decimal numbers and classing
 * characters. Each table has a row type, a fixture and one test that runs per row, with the row's
 * name as part of the test's name. The rows lie mostly at the edges: bytes next to the letters and
 * digits, the largest numbers, empty text and bytes outside ASCII.
 */
#include "rtl/AsciiText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string_view>

#include "tests/support/NamedRow.h"

namespace {

using test_support::PrintTo;

// The views point into string literals, which outlive the tests. The two results are separate
// because a text can contain another without being equal to it.
struct CompareRow {
    const char* name;
    std::string_view a;
    std::string_view b;
    bool equal;
    bool contains;  // a contains b
};

class AsciiCompare : public testing::TestWithParam<CompareRow> {};

TEST_P(AsciiCompare, FoldsOnlyAsciiLetters)
{
    EXPECT_EQ(rtl::EqualsIgnoringCase(GetParam().a, GetParam().b), GetParam().equal);
    EXPECT_EQ(rtl::ContainsIgnoringCase(GetParam().a, GetParam().b), GetParam().contains);
}

// The last two rows hold bytes that differ only by 0x20, as the two cases of an ASCII letter do:
// 0x84 and 0xA4, or '[' 0x5B and '{' 0x7B. A fold that changed that bit without checking for a
// letter first would call them equal.
INSTANTIATE_TEST_SUITE_P(Table, AsciiCompare,
    testing::Values(CompareRow{"SameNameInOtherCases", "Content-Length", "content-LENGTH", true, true},
        CompareRow{"PartInOtherCase", "gzip, CHUNKED", "chunked", false, true},
        CompareRow{"LongerPart", "chunke", "chunked", false, false}, CompareRow{"BothEmpty", "", "", true, true},
        CompareRow{"NonAsciiLettersHaveNoCase", "\xC3\x84", "\xC3\xA4", false, false},
        CompareRow{"BytesBesideTheLettersKeepTheirs", "[@`{", "{`@[", false, false}),
    test_support::RowName);

// The set of bytes to strip belongs to the row, so one test covers both HttpBlanks and a set of
// the caller's own.
struct TrimRow {
    const char* name;
    std::string_view text;
    std::string_view blanks;
    std::string_view trimmed;
};

class AsciiTrim : public testing::TestWithParam<TrimRow> {};

TEST_P(AsciiTrim, StripsOnlyTheGivenBytes)
{
    EXPECT_EQ(rtl::TrimBytes(GetParam().text, GetParam().blanks), GetParam().trimmed);
}

// HttpBlanks takes off spaces and tabs but leaves CR and LF, and a text of blanks alone becomes
// empty. Blanks between other bytes stay.
INSTANTIATE_TEST_SUITE_P(Table, AsciiTrim,
    testing::Values(TrimRow{"SpacesAndTabs", " \t keep-alive \t", rtl::HttpBlanks, "keep-alive"},
        TrimRow{"InnerBlankStays", "a b", rtl::HttpBlanks, "a b"}, TrimRow{"AllBlank", " \t ", rtl::HttpBlanks, ""},
        TrimRow{"LineEndsAreNotHttpBlanks", "\r\nx\r\n", rtl::HttpBlanks, "\r\nx\r\n"},
        TrimRow{"OtherBytes", "\"quoted\"", "\"", "quoted"}),
    test_support::RowName);

// The two results part on numbers too large for the type: exact has no value then, while saturated
// holds the type's maximum. Text that is not all digits gives no value in either.
struct NumberRow {
    const char* name;
    std::string_view text;
    std::optional<std::uint64_t> exact;  // DecimalNumber<std::uint64_t>
    std::optional<std::uint16_t> saturated;  // SaturatedDecimalNumber<std::uint16_t>
};

class AsciiNumber : public testing::TestWithParam<NumberRow> {};

TEST_P(AsciiNumber, IsDigitsOnly)
{
    EXPECT_EQ(rtl::DecimalNumber<std::uint64_t>(GetParam().text), GetParam().exact);
    EXPECT_EQ(rtl::SaturatedDecimalNumber<std::uint16_t>(GetParam().text), GetParam().saturated);
}

constexpr std::uint16_t Top16 = std::numeric_limits<std::uint16_t>::max();

// 65536 fits 64 bits, so it reads exactly there and saturates to 65535 in 16 bits. The row one
// past 64 bits shows that saturation must also hold for numbers that no 64-bit intermediate could
// carry.
INSTANTIATE_TEST_SUITE_P(Table, AsciiNumber,
    testing::Values(NumberRow{"LeadingZeros", "0080", 80u, 80u},
        NumberRow{"LargestOf64Bits", "18446744073709551615", UINT64_MAX, Top16},
        NumberRow{"Past64Bits", "18446744073709551616", std::nullopt, Top16},
        NumberRow{"LargestOf16Bits", "65535", 65535u, Top16}, NumberRow{"Past16Bits", "65536", 65536u, Top16},
        NumberRow{"Empty", "", std::nullopt, std::nullopt}, NumberRow{"Plus", "+1", std::nullopt, std::nullopt},
        NumberRow{"Minus", "-1", std::nullopt, std::nullopt},
        NumberRow{"BlankBefore", " 1", std::nullopt, std::nullopt},
        NumberRow{"BlankAfter", "1 ", std::nullopt, std::nullopt},
        NumberRow{"LetterAfter", "1a", std::nullopt, std::nullopt},
        NumberRow{"Hexadecimal", "0x10", std::nullopt, std::nullopt},
        // U+0663, an Arabic-Indic digit three, in UTF-8: a digit in Unicode, not in protocol text.
        NumberRow{"NonAsciiDigit", "1\xD9\xA3", std::nullopt, std::nullopt}),
    test_support::RowName);

// The unit is a char32_t, so that rows can go beyond one byte, as the fullwidth digit does.
struct ClassRow {
    const char* name;
    char32_t unit;
    bool digit;
    bool letter;
};

class AsciiClass : public testing::TestWithParam<ClassRow> {};

// The tests follow no locale: a Latin-1 locale takes 0xE9 for a letter, and the program's
// toolkit sets the locale from the environment.
TEST_P(AsciiClass, FollowsNoLocale)
{
    EXPECT_EQ(rtl::IsAsciiDigit(GetParam().unit), GetParam().digit);
    EXPECT_EQ(rtl::IsAsciiLetter(GetParam().unit), GetParam().letter);
    // Only units up to 0xFF can become a single byte. Cut to a char, 0xFF11 would turn into 0x11
    // and test another character.
    if (GetParam().unit <= 0xFF) {
        const char byte = static_cast<char>(GetParam().unit);
        // The length of 1 is given, so the view needs no terminator and the Nul row tests a real
        // zero byte, not an empty text.
        EXPECT_EQ(rtl::IsAsciiDigits(std::string_view(&byte, 1)), GetParam().digit);
        EXPECT_EQ(rtl::IsAsciiLetters(std::string_view(&byte, 1)), GetParam().letter);
    }
}

// Each range is tested at both ends and just outside them: '/' and ':' enclose the digits, '@' and
// '[' the upper-case letters, '`' and '{' the lower-case ones.
INSTANTIATE_TEST_SUITE_P(Table, AsciiClass,
    testing::Values(ClassRow{"Zero", U'0', true, false}, ClassRow{"Nine", U'9', true, false},
        ClassRow{"BeforeZero", U'/', false, false}, ClassRow{"AfterNine", U':', false, false},
        ClassRow{"UpperA", U'A', false, true}, ClassRow{"UpperZ", U'Z', false, true},
        ClassRow{"LowerA", U'a', false, true}, ClassRow{"LowerZ", U'z', false, true},
        ClassRow{"BeforeUpperA", U'@', false, false}, ClassRow{"AfterUpperZ", U'[', false, false},
        ClassRow{"BeforeLowerA", U'`', false, false}, ClassRow{"AfterLowerZ", U'{', false, false},
        ClassRow{"Latin1SmallEAcute", 0xE9, false, false}, ClassRow{"Latin1SuperscriptTwo", 0xB2, false, false},
        ClassRow{"FullwidthDigitOne", 0xFF11, false, false}, ClassRow{"Nul", 0, false, false}),
    test_support::RowName);

// Empty text is no run of digits or letters, so a caller that gets true has at least one unit. One
// foreign byte at the end is enough for false.
TEST(AsciiTextRuns, NeedOneUnitAtLeastAndEveryUnitOfTheirKind)
{
    EXPECT_FALSE(rtl::IsAsciiDigits(""));
    EXPECT_FALSE(rtl::IsAsciiLetters(""));
    EXPECT_TRUE(rtl::IsAsciiDigits("0123456789"));
    EXPECT_TRUE(rtl::IsAsciiLetters("Thu"));
    EXPECT_FALSE(rtl::IsAsciiLetters("Th\xE9"));
    EXPECT_FALSE(rtl::IsAsciiDigits("12\xB2"));
}

}  // namespace
