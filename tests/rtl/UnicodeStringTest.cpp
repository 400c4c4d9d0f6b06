/*
 * Tests the conversions between UTF-8 and UTF-16 and the decimal form of integers. Well-formed
 * texts must convert both ways without loss, while ill-formed input must come out as U+FFFD and
 * not as an error.
 */
#include "rtl/UnicodeString.h"

#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"

struct Utf8Case {
    const char* name;
    std::string utf8;
    UnicodeString utf16;
};

// By name: gtest would otherwise print the raw bytes, unset ones of the strings' buffers among them.
using test_support::PrintTo;

// The type is named at the call, so a literal converts to it first. A count of zero gives an empty
// text.
template <class Text> Text Repeated(const Text& part, int times)
{
    Text text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

class Utf8RoundTrip : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8RoundTrip, ConvertsBothWays)
{
    EXPECT_EQ(rtl::FromUtf8(GetParam().utf8), GetParam().utf16);
    // Into a string that held a longer text: nothing of that is left.
    UnicodeString kept = Repeated<UnicodeString>(u"\u6771", 120);
    // The 120 units held before exceed every row but the last, whose 200 units make the string
    // grow instead.
    rtl::AssignFromUtf8(kept, GetParam().utf8);
    EXPECT_EQ(kept, GetParam().utf16);
    EXPECT_EQ(rtl::ToUtf8(GetParam().utf16), GetParam().utf8);
    EXPECT_TRUE(rtl::IsUtf8Of(GetParam().utf8, GetParam().utf16));
}

// U+1F4EE takes four bytes in UTF-8 and the two units D83D DCEE in UTF-16. The row with every
// width thus has 1 + 2 + 3 + 4 + 1 = 11 bytes and 6 units.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8RoundTrip,
    testing::Values(Utf8Case{"empty", "", u""}, Utf8Case{"ascii", "1010047", u"1010047"},
        Utf8Case{"kana_and_kanji", "東京都 チヨダク", u"東京都 チヨダク"},
        Utf8Case{"ideographic_space", "\xE3\x80\x80", u"\u3000"},
        Utf8Case{"astral_as_surrogate_pair", "\xF0\x9F\x93\xAE", u"\U0001F4EE"},
        Utf8Case{"every_width_in_one_text", "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x93\xAEz", u"a\u00E9\u3042\U0001F4EEz"},
        Utf8Case{"nul_inside", std::string("a\0b", 3), UnicodeString(u"a\0b", 3)},
        Utf8Case{"longer_than_a_short_text", Repeated<std::string>("a\xE6\x9D\xB1", 100),
            Repeated<UnicodeString>(u"a\u6771", 100)}),
    test_support::RowName);

TEST(Utf8Decoding, IllFormedBytesBecomeReplacementCharacters)
{
    // The literal is split because "\xFFb" would read as one longer hex escape. In the cases
    // below, one U+FFFD stands for the whole bad sequence, not one for each byte.
    EXPECT_EQ(rtl::FromUtf8("a\xFF"
                            "b"),
        u"a\uFFFDb");
    EXPECT_EQ(rtl::FromUtf8("\xC0\xAF"), u"\uFFFD");  // overlong '/'
    EXPECT_EQ(rtl::FromUtf8("\xED\xA0\x80"), u"\uFFFD");  // encoded surrogate
    EXPECT_EQ(rtl::FromUtf8("\xE6\x9D"), u"\uFFFD");  // truncated at the end
}

TEST(Utf8Encoding, LoneSurrogateBecomesReplacementCharacter)
{
    EXPECT_EQ(rtl::ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_TRUE(rtl::IsUtf8Of("\xEF\xBF\xBDx", u"\xD800x"));
}

// A match must end on both sides at once: a shorter text, a longer one and a sequence cut in the
// middle all fail, as does another case.
TEST(Utf8Encoding, IsUtf8OfOnlyTheWholeText)
{
    EXPECT_FALSE(rtl::IsUtf8Of("valu", u"value"));
    EXPECT_FALSE(rtl::IsUtf8Of("values", u"value"));
    EXPECT_FALSE(rtl::IsUtf8Of("Value", u"value"));
    EXPECT_FALSE(rtl::IsUtf8Of("\xE6\x9D", u"\u6771"));
    EXPECT_FALSE(rtl::IsUtf8Of("\xE6\x9D\xB1\xE6", u"\u6771"));
    EXPECT_FALSE(rtl::IsUtf8Of("a", u""));
}

TEST(IntToStr, WritesDecimalWithSignAndNoGrouping)
{
    EXPECT_EQ(IntToStr(7), u"7");
    EXPECT_EQ(IntToStr(-5), u"-5");
    // The lowest 32-bit value, whose magnitude does not fit a signed 32-bit integer.
    EXPECT_EQ(IntToStr(-2147483648LL), u"-2147483648");
}
