#include "Trim.h"

#include <gtest/gtest.h>

TEST(Trim, StripsOnlyCodeUnitsUpToSpace)
{
    const struct {
        UnicodeString input;
        UnicodeString expected;
    } cases[] = {
        {u"1010047", u"1010047"},
        {u"  1010047 ", u"1010047"},
        {u"", u""},
        {u" \t\r\n", u""},
        {u"\t123", u"123"},
        {UnicodeString(u"\0"
                       u"12\x1F",
             4),
            u"12"},
        {u"\u30001010047\u3000", u"\u30001010047\u3000"},
        {u"101 0047", u"101 0047"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trim(c.input), c.expected) << rtl::ToUtf8(c.input);
}
