/*
 * Feeds cookie header texts and date texts to the parser and compares the results with tables of
 * expected cookies, byte sizes and times. Rows are plain data and the fixtures are empty, so a new
 * case needs only a row and no order of running matters. The attribute table leaves out expiry
 * times and sizes, which have tests of their own further down.
 */
#include "net/CookieHeader.h"

#include <gtest/gtest.h>
#include <ostream>

#include "tests/support/NamedRow.h"

using namespace std::chrono;
using net::ParseCookieDate;
using net::ParseSetCookie;
using net::SetCookie;

namespace {

// Filled by position, so the order of the fields is part of every row. The defaults mean "not
// given", which lets a row stop at the last attribute its header sets.
struct Expected {
    std::string name;
    std::string value;
    std::optional<std::string> domain = std::nullopt;
    std::optional<std::string> path = std::nullopt;
    // An empty string differs from no value: a bare "Port" must give "", a header without Port
    // nullopt.
    std::optional<std::string> port = std::nullopt;
    std::optional<long long> maxAge = std::nullopt;
    std::optional<int> version = std::nullopt;
    bool discard = false;
    bool secure = false;
};

struct HeaderCase {
    const char* name;
    std::string header;
    std::vector<Expected> cookies;
};

using test_support::PrintTo;

class SetCookieLine : public testing::TestWithParam<HeaderCase> {};

TEST_P(SetCookieLine, SplitsIntoCookiesAndAttributes)
{
    const std::vector<SetCookie> parsed = ParseSetCookie(GetParam().header);
    // Ends the test on a wrong count, since the loop indexes both lists by the same i.
    ASSERT_EQ(parsed.size(), GetParam().cookies.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const Expected& want = GetParam().cookies[i];
        EXPECT_EQ(parsed[i].name, want.name);
        EXPECT_EQ(parsed[i].value, want.value);
        EXPECT_EQ(parsed[i].domain, want.domain);
        EXPECT_EQ(parsed[i].path, want.path);
        EXPECT_EQ(parsed[i].port, want.port);
        EXPECT_EQ(parsed[i].maxAge, want.maxAge);
        EXPECT_EQ(parsed[i].version, want.version);
        EXPECT_EQ(parsed[i].discard, want.discard);
        EXPECT_EQ(parsed[i].secure, want.secure);
    }
}

// Quotes stay on a cookie's own value but come off an attribute's: a="x;y,z\"w" keeps them, while
// PATH="/p" gives /p. A comma starts a new cookie except inside quotes or after the day name in
// expires. A piece without an equals sign is dropped together with its attributes.
INSTANTIATE_TEST_SUITE_P(Table, SetCookieLine,
    testing::Values(HeaderCase{"NameAndValue", "session=abc", {{"session", "abc"}}},
        HeaderCase{"EveryAttribute",
            "a=1; Domain=.x.com; PATH=\"/p\"; Port=\"80,81\"; Max-Age=60; Version=\"1\"; Discard; Secure; Comment=hi",
            {{"a", "1", ".x.com", "/p", "80,81", 60, 1, true, true}}},
        HeaderCase{
            "QuotedValueHoldsSeparators", "a=\"x;y,z\\\"w\"; Path=/", {{"a", "\"x;y,z\\\"w\"", std::nullopt, "/"}}},
        HeaderCase{"TwoCookies", "a=1; Path=/a, b=2", {{"a", "1", std::nullopt, "/a"}, {"b", "2"}}},
        HeaderCase{"ExpiresCommaBelongsToTheDate", "a=1; expires=Wed, 09-Jun-2021 10:18:14 GMT, b=2",
            {{"a", "1"}, {"b", "2"}}},
        HeaderCase{"BarePort", "a=1; Version=1; Port", {{"a", "1", std::nullopt, std::nullopt, "", std::nullopt, 1}}},
        HeaderCase{"BadMaxAgeIgnored", "a=1; Max-Age=-5", {{"a", "1"}}}, HeaderCase{"EmptyValue", "a=", {{"a", ""}}},
        HeaderCase{"NoEqualsLeftOut", "junk; Path=/, b=2", {{"b", "2"}}}, HeaderCase{"NothingAtAll", " ;, ", {}},
        // Only ASCII letters make a day name: a locale that takes 0xE9 for a letter must not
        // swallow the next cookie into the date.
        HeaderCase{"NonAsciiWordBeforeACommaIsNoDayName", "a=1; expires=\xE9t\xE9, b=2", {{"a", "1"}, {"b", "2"}}}),
    test_support::RowName);

// A plain test may share the name of the parameterised fixture, whose rows register under the
// prefix "Table/".
TEST(SetCookieLine, ReadsExpires)
{
    const auto parsed = ParseSetCookie("a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].expires, sys_days(2021y / June / 9) + 10h + 18min + 14s);
}

struct SizeCase {
    const char* name;
    std::string_view header;
    std::vector<std::size_t> sizes;
};

class SetCookieSize : public testing::TestWithParam<SizeCase> {};

TEST_P(SetCookieSize, MeasuresEachCookieFromItsNameToItsLastAttribute)
{
    std::vector<std::size_t> sizes;
    for (const SetCookie& cookie : ParseSetCookie(GetParam().header))
        sizes.push_back(cookie.size);
    // Comparing whole lists checks the number of cookies and their order as well as each size.
    EXPECT_EQ(sizes, GetParam().sizes);
}

// In the first row "a=1; Path=/" is 3 + 2 + 6 = 11 bytes and "bc=22" is 5, with the blanks and the
// tab outside them uncounted. In the second, a="x,y" is 7, the separator 2 and Unknown=zz 10; the
// closing semicolon makes it 20, so unknown attributes and a trailing semicolon count.
INSTANTIATE_TEST_SUITE_P(Table, SetCookieSize,
    testing::Values(SizeCase{"BlanksAroundLeftOut", " a=1; Path=/ ,\tbc=22 ", {11, 5}},
        SizeCase{"QuotedCommaAndTrailingSeparator", "a=\"x,y\"; Unknown=zz;", {20}},
        SizeCase{"ExpiresWithItsComma", "a=1; expires=Wed, 09-Jun-2021 10:18:14 GMT, b=2", {42, 3}},
        SizeCase{"PieceWithoutEqualsNotCounted", "junk, b=2", {3}}),
    test_support::RowName);

// No time means the text must be refused. A valid date outside the clock's range is not refused
// but moved to the nearest end.
struct DateCase {
    const char* name;
    std::string text;
    std::optional<system_clock::time_point> when;
};

class CookieDate : public testing::TestWithParam<DateCase> {};

TEST_P(CookieDate, ReadsTheFormatsCookiesUse) { EXPECT_EQ(ParseCookieDate(GetParam().text), GetParam().when); }

const system_clock::time_point June9 = sys_days(2021y / June / 9) + 10h + 18min + 14s;

// Two-digit years fall on both sides of the century: 21 reads as 2021 and 70 as 1970. Where
// system_clock counts nanoseconds in 64 bits it ends in 2262, so the year 2531 must give its
// latest time rather than overflow.
INSTANTIATE_TEST_SUITE_P(Table, CookieDate,
    testing::Values(DateCase{"Rfc1123", "Wed, 09 Jun 2021 10:18:14 GMT", June9},
        DateCase{"Netscape", "Wednesday, 09-Jun-21 10:18:14 GMT", June9},
        DateCase{"Asctime", "Wed Jun  9 10:18:14 2021", June9},
        DateCase{"TwoDigitYearBefore70", "Thu, 01-Jan-70 00:00:00 GMT", sys_days(1970y / January / 1)},
        DateCase{"NoSuchDay", "Wed, 31 Feb 2021 10:18:14 GMT", std::nullopt},
        DateCase{"NoTime", "Wed, 09 Jun 2021", std::nullopt}, DateCase{"Words", "tomorrow", std::nullopt},
        DateCase{"BeyondTheClockIsItsLatest", "Wed, 09-Jun-2531 10:18:14 GMT", system_clock::time_point::max()},
        DateCase{"BeforeTheClockIsItsEarliest", "Mon, 01 Jan 0001 00:00:00 GMT", system_clock::time_point::min()}),
    test_support::RowName);

}  // namespace
