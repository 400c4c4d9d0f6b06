/*
 * Checks that Trim takes code units up to U+0020, control characters included, off both ends and
 * leaves the rest alone.
 */
#include "rtl/Trim.h"

#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"

namespace {

struct TrimCase {
    const char* name;
    UnicodeString input;
    UnicodeString expected;
};

using test_support::PrintTo;

class TrimText : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimText, StripsOnlyCodeUnitsUpToSpace) { EXPECT_EQ(Trim(GetParam().input), GetParam().expected); }

// The NUL row gives its length, 4, to keep the leading zero unit, and splits its literal because
// "\012" would read as one octal escape. U+3000 is a blank but lies above U+0020, so it stays.
INSTANTIATE_TEST_SUITE_P(Table, TrimText,
    testing::Values(TrimCase{"NothingToStrip", u"1010047", u"1010047"},
        TrimCase{"SpacesAround", u"  1010047 ", u"1010047"}, TrimCase{"Empty", u"", u""},
        TrimCase{"OnlyControlBlanks", u" \t\r\n", u""}, TrimCase{"TabBefore", u"\t123", u"123"},
        TrimCase{"NulAndUnitSeparator",
            UnicodeString(u"\0"
                          u"12\x1F",
                4),
            u"12"},
        TrimCase{"IdeographicSpacesKept", u"\u30001010047\u3000", u"\u30001010047\u3000"},
        TrimCase{"InnerSpaceKept", u"101 0047", u"101 0047"}),
    test_support::RowName);

}  // namespace
