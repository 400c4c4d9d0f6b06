/*
 * Checks service::ParsePostcode against named rows: seven digits come back as one number, in
 * half-width or full-width form and with one hyphen after the third digit, while the malformed
 * rows come back as nullopt.
 */
#include "service/Postcode.h"

#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"

namespace {

struct Case {
    const char* name;
    const char* input;
    // The code is a plain number, so leading zeros drop out: "0600000" reads as 600000.
    std::optional<std::uint32_t> code;
};

using test_support::PrintTo;

class PostcodeTest : public testing::TestWithParam<Case> {};

TEST_P(PostcodeTest, ReadsSevenDigitsOrRefuses)
{
    EXPECT_EQ(service::ParsePostcode(GetParam().input), GetParam().code);
}

// CutFullWidth stops after two bytes of a three-byte UTF-8 character, so the third must not be
// taken for granted.
INSTANTIATE_TEST_SUITE_P(Inputs, PostcodeTest,
    testing::Values(Case{"PlainDigits", "1010047", 1010047}, Case{"LeadingZero", "0600000", 600000},
        Case{"Hyphen", "101-0047", 1010047}, Case{"FullWidthDigits", "１０１００４７", 1010047},
        Case{"FullWidthHyphen", "１０１－００４７", 1010047}, Case{"MixedWidths", "10１-００47", 1010047},
        Case{"Empty", "", std::nullopt}, Case{"SixDigits", "101004", std::nullopt},
        Case{"EightDigits", "10100470", std::nullopt}, Case{"HyphenAfterFourth", "1010-047", std::nullopt},
        Case{"TwoHyphens", "101--0047", std::nullopt}, Case{"TrailingHyphen", "1010047-", std::nullopt},
        Case{"Blank", " 1010047", std::nullopt}, Case{"Letter", "10100a7", std::nullopt},
        Case{"OtherFullWidth", "１０１００４Ａ", std::nullopt}, Case{"CutFullWidth", "101004\xEF\xBC", std::nullopt}),
    test_support::RowName);

}  // namespace
