/*
 * Runs a cookie jar through short histories: each row stores the cookies of some replies in order,
 * then asks which Cookie and Cookie2 lines a later request would carry. One test body serves three
 * tables, covering the rules for Set-Cookie, those for Set-Cookie2, and the limits on size, number
 * and room. Each row gets a fresh jar, and time is passed in as offsets from a single clock
 * reading, so expiry is tested without waiting. Small builders make the long cookie lists and the
 * lines expected from them.
 */
#include "net/CookieJar.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

#include "tests/support/NamedRow.h"

using namespace std::chrono_literals;

namespace {

// One reply's cookie lines, received for a request to url, some time after the first reply.
struct Setting {
    // Host, path and port all matter here: the jar judges Domain, Path and Port attributes against
    // this request.
    std::string url;
    std::vector<std::string> setCookie2;
    std::vector<std::string> setCookie;
    // Counted from the start of the row, not from the setting before it.
    std::chrono::seconds at = 0s;
};

struct JarCase {
    const char* name;
    std::vector<Setting> settings;
    std::string sendUrl;
    // Empty when no cookie may be sent.
    std::string cookie;
    // In these rows it is expected whenever a cookie sent came by Set-Cookie, even one with
    // Version=1, and empty when all of them came by Set-Cookie2.
    std::string cookie2;
    std::chrono::seconds later = 0s;  // how long after the settings the request goes out
    std::size_t room = std::numeric_limits<std::size_t>::max();  // for both lines' values
};

using test_support::PrintTo;

class Jar : public testing::TestWithParam<JarCase> {};

TEST_P(Jar, StoresWhatTheRulesAllowAndSendsWhatApplies)
{
    // Read once, so that offsets are exact: a cookie with Max-Age=60 is asked for at precisely 61
    // s, however slow the run.
    const auto now = net::CookieJar::Clock::now();
    net::CookieJar jar;
    // The order of the settings is what makes one cookie older than another, since most rows store
    // them all at the same instant.
    for (const Setting& setting : GetParam().settings)
        jar.Store(net::ParseUrl(setting.url), {setting.setCookie2.begin(), setting.setCookie2.end()},
            {setting.setCookie.begin(), setting.setCookie.end()}, now + setting.at);
    const net::CookieLines lines
        = jar.LinesFor(net::ParseUrl(GetParam().sendUrl), now + GetParam().later, GetParam().room);
    EXPECT_EQ(lines.cookie, GetParam().cookie);
    EXPECT_EQ(lines.cookie2, GetParam().cookie2);
}

const std::string Www = "http://www.example.com/service/xmlrpc/";
// Serves both as the whole Cookie2 value and as the start of a Cookie line with version 1 cookies.
// Its 12 bytes enter the sums of the rows about room.
const std::string V1 = "$Version=\"1\"";

// "a=xx...x" followed by attributes, size bytes in all.
std::string CookieOfSize(std::size_t size, std::string_view attributes = {})
{
    // The 2 is for "a=". The size must be at least 2 plus the attributes, or the unsigned
    // subtraction wraps. CookieOfSize(4097, "; Path=/") has 4097 - 2 - 8 = 4087 x's: name and
    // value alone would fit into 4096 bytes, so its refusal shows that attributes count.
    return "a=" + std::string(size - 2 - attributes.size(), 'x') + std::string(attributes);
}

// Cookies "c<first>=1" to "c<last>=1", each with the given attributes.
std::vector<std::string> Numbered(int first, int last, std::string_view attributes = {})
{
    std::vector<std::string> cookies;
    // Both ends are included: Numbered(0, 49) makes 50 cookies, Numbered(0, 50) one too many for a
    // domain.
    for (int i = first; i <= last; ++i)
        cookies.push_back("c" + std::to_string(i) + "=1" + std::string(attributes));
    return cookies;
}

// The "Cookie" line that carries Numbered(first, last).
std::string Sent(int first, int last)
{
    std::string line;
    // Built without attributes and lowest number first, as the jar is expected to send cookies of
    // equal path oldest first. Sent(1, 3) is "c1=1; c2=1; c3=1".
    for (const std::string& cookie : Numbered(first, last))
        line += (line.empty() ? "" : "; ") + cookie;
    return line;
}

// 50 cookies on each of hosts h0 to h59, oldest host first: a full jar.
std::vector<Setting> FullJar()
{
    std::vector<Setting> settings;
    // 60 hosts of 50 cookies make 3000, which fills the jar while no host goes over its own limit
    // of 50.
    for (int host = 0; host < 60; ++host)
        settings.push_back({"http://h" + std::to_string(host) + ".example.com/", {}, Numbered(0, 49)});
    return settings;
}

// Takes the list by value, so the caller's stays as it was. Added to a full jar, the 3001st cookie
// must push out c0 of h0, the first one stored.
std::vector<Setting> Then(std::vector<Setting> settings, const Setting& last)
{
    settings.push_back(last);
    return settings;
}

// A Domain must start with a dot, hold another dot inside, and leave no dot in the rest of the
// host: for .example.com, "www" may set it but "a.b" may not. Path must be a prefix of the
// request's own path. An expiry already past, or Max-Age=0, removes the stored cookie of that
// name.
INSTANTIATE_TEST_SUITE_P(Rfc2109, Jar,
    testing::Values(JarCase{"PlainCookieToItsHost", {{Www, {}, {"a=1"}}}, Www, "a=1", V1},
        JarCase{"NotToAnotherHost", {{Www, {}, {"a=1"}}}, "http://other.example.com/service/xmlrpc/", "", ""},
        JarCase{"AnyPortForSetCookie", {{Www, {}, {"a=1; Port"}}}, "http://www.example.com:8080/service/xmlrpc/", "a=1",
            V1},
        JarCase{"DomainWithDotReachesSiblings", {{Www, {}, {"a=1; Domain=.example.com"}}},
            "http://other.example.com/service/xmlrpc/", "a=1", V1},
        JarCase{"DomainWithoutDotRejected", {{Www, {}, {"a=1; Domain=example.com"}}}, Www, "", ""},
        JarCase{"DomainWithoutEmbeddedDotRejected", {{Www, {}, {"a=1; Domain=.com"}}}, Www, "", ""},
        JarCase{"ForeignDomainRejected", {{Www, {}, {"a=1; Domain=.other.com"}}}, Www, "", ""},
        JarCase{"HostTooFarBelowDomainRejected", {{"http://a.b.example.com/", {}, {"a=1; Domain=.example.com"}}},
            "http://a.b.example.com/", "", ""},
        JarCase{
            "PathNotAboveRequestRejected", {{Www, {}, {"a=1; Path=/other"}}}, "http://www.example.com/other/", "", ""},
        JarCase{"Version1WithAttributes",
            {{Www, {}, {"a=\"1\"; Version=\"1\"; Path=\"/service\"; Domain=.example.com"}}}, Www,
            V1 + "; a=\"1\"; $Path=\"/service\"; $Domain=\".example.com\"", V1},
        JarCase{"LongerPathFirst", {{Www, {}, {"a=1; Path=/", "b=2; Path=/service"}}}, Www, "b=2; a=1", V1},
        JarCase{"SameNameReplaces", {{Www, {}, {"a=1"}}, {Www, {}, {"a=2"}}}, Www, "a=2", V1},
        JarCase{"MaxAgeZeroRemoves", {{Www, {}, {"a=1"}}, {Www, {}, {"a=1; Max-Age=0"}}}, Www, "", ""},
        JarCase{"MaxAgeRunsOut", {{Www, {}, {"a=1; Max-Age=60"}}}, Www, "", "", 61s},
        JarCase{"PastExpiresRemoves", {{Www, {}, {"a=1"}}, {Www, {}, {"a=1; expires=Thu, 01-Jan-1970 00:00:01 GMT"}}},
            Www, "", ""},
        JarCase{
            "FutureExpiresKeeps", {{Www, {}, {"a=1; expires=Fri, 31-Dec-2100 23:59:59 GMT"}}}, Www, "a=1", V1, 3600s},
        JarCase{"SecureNeverSent", {{Www, {}, {"a=1; Secure"}}}, Www, "", ""},
        JarCase{"DollarNameRejected", {{Www, {}, {"$Version=1"}}}, Www, "", ""},
        JarCase{"AddressHost", {{"http://127.0.0.1/service/xmlrpc/", {}, {"a=1"}}}, "http://127.0.0.1/service/xmlrpc/",
            "a=1", V1}),
    test_support::RowName);

// Here a cookie needs a Version, and a Domain without its dot is given one instead of being
// refused. Host localhost counts as lying in .local. A port list must name the port of the request
// that set the cookie; a bare Port ties it to that port, so one set on 80 is not sent to 8080.
INSTANTIATE_TEST_SUITE_P(Rfc2965, Jar,
    testing::Values(JarCase{"Version1WithoutCookie2", {{Www, {"a=1; Version=1"}, {}}}, Www, V1 + "; a=1", ""},
        JarCase{"WithoutVersionRejected", {{Www, {"a=1"}, {}}}, Www, "", ""},
        JarCase{"DomainGetsItsDot", {{Www, {"a=1; Version=1; Domain=example.com"}, {}}},
            "http://other.example.com/service/xmlrpc/", V1 + "; a=1; $Domain=\".example.com\"", ""},
        JarCase{"DotlessHostIsLocal", {{"http://localhost/", {"a=1; Version=1; Domain=.local"}, {}}},
            "http://localhost/", V1 + "; a=1; $Domain=\".local\"", ""},
        JarCase{"PortListWithRequestPort", {{Www, {"a=1; Version=1; Port=\"80,8080\""}, {}}},
            "http://www.example.com:8080/service/xmlrpc/", V1 + "; a=1; $Port=\"80,8080\"", ""},
        JarCase{"PortListWithoutRequestPortRejected", {{Www, {"a=1; Version=1; Port=\"8080\""}, {}}}, Www, "", ""},
        JarCase{"BarePortMeansThisPort", {{Www, {"a=1; Version=1; Port"}, {}}},
            "http://www.example.com:8080/service/xmlrpc/", "", ""},
        JarCase{"DiscardKeptWhileTheJarLives", {{Www, {"a=1; Version=1; Discard"}, {}}}, Www, V1 + "; a=1", ""},
        JarCase{
            "SetCookieOfTheSameNameIgnored", {{Www, {"a=2; Version=1"}, {"a=1", "b=1"}}}, Www, V1 + "; a=2; b=1", V1}),
    test_support::RowName);

// Setting c0 again leaves it the oldest, so c50 still pushes it out; an expired c49 goes before
// any live cookie. Room covers both lines: "a=1; b=2" is 8 bytes and Cookie2 12, so 20 hold both
// cookies, and one too long is skipped while later ones still go. In the last row the room is 30:
// with a=1 the line is 17, plus 12 held back for Cookie2 makes 29, while b=2 would make 34,
// although no Cookie2 is sent.
INSTANTIATE_TEST_SUITE_P(Bounds, Jar,
    testing::Values(JarCase{"CookieOf4096BytesKept", {{Www, {}, {CookieOfSize(4096)}}}, Www, CookieOfSize(4096), V1},
        JarCase{"CookieOf4097BytesIgnored", {{Www, {}, {CookieOfSize(4097)}}}, Www, "", ""},
        JarCase{"AttributesCountTowardsTheSize", {{Www, {}, {CookieOfSize(4097, "; Path=/")}}}, Www, "", ""},
        JarCase{
            "OversizedLeavesItsNamesakeAlone", {{Www, {}, {"a=1"}}, {Www, {}, {CookieOfSize(4097)}}}, Www, "a=1", V1},
        JarCase{"OverFiftyDropsTheDomainsOldest", {{Www, {}, Numbered(0, 50)}}, Www, Sent(1, 50), V1},
        JarCase{"ReplacedKeepsItsAge", {{Www, {}, Numbered(0, 49)}, {Www, {}, {"c0=1"}}, {Www, {}, {"c50=1"}}}, Www,
            Sent(1, 50), V1},
        JarCase{"ExpiredGoFirst",
            {{Www, {}, Numbered(0, 48)}, {Www, {}, {"c49=1; Max-Age=60"}}, {Www, {}, {"c50=1"}, 61s}}, Www,
            Sent(0, 48) + "; c50=1", V1, 61s},
        JarCase{"OtherDomainsKeepTheirs", {{Www, {}, {"a=1"}}, {"http://other.example.com/", {}, Numbered(0, 50)}}, Www,
            "a=1", V1},
        JarCase{"OverThreeThousandDropsTheOldestOfAll", Then(FullJar(), {"http://h60.example.com/", {}, {"c0=1"}}),
            "http://h0.example.com/", Sent(1, 49), V1},
        JarCase{"FullJarKeepsEveryHost", FullJar(), "http://h0.example.com/", Sent(0, 49), V1},
        JarCase{"ControlByteInValueIgnored",
            {{Www, {},
                {"a=b\x01"
                 "c",
                    "b=1"}}},
            Www, "b=1", V1},
        JarCase{"DeleteByteInValueIgnored", {{Www, {}, {"a=b\x7f", "b=1"}}}, Www, "b=1", V1},
        JarCase{"ControlByteInNameIgnored",
            {{Www, {},
                {"a\x1f"
                 "b=1",
                    "b=1"}}},
            Www, "b=1", V1},
        JarCase{"ControlByteInSetCookie2Ignored", {{Www, {"a=b\x02; Version=1"}, {}}}, Www, "", ""},
        JarCase{"TabInValueKept", {{Www, {}, {"a=b\tc"}}}, Www, "a=b\tc", V1},
        JarCase{"ControlByteInAnAttributeKept", {{Www, {}, {"a=1; Comment=x\x01"}}}, Www, "a=1", V1},
        JarCase{"RoomForEveryCookie", {{Www, {}, {"a=1", "b=2"}}}, Www, "a=1; b=2", V1, 0s, 8 + V1.size()},
        JarCase{"ACookieBeyondTheRoomLeftOut", {{Www, {}, {"a=1", "c=" + std::string(38, 'x'), "b=2"}}}, Www,
            "a=1; b=2", V1, 0s, 8 + V1.size()},
        JarCase{"NoRoomNoLines", {{Www, {}, {"a=1"}}}, Www, "", "", 0s, V1.size() + 2},
        JarCase{"Version1PrefixCountsTowardsTheRoom", {{Www, {"a=1; Version=1", "b=2; Version=1"}, {}}}, Www,
            V1 + "; a=1", "", 0s, V1.size() + 6 + V1.size()}),
    test_support::RowName);

}  // namespace
