/*
 * Checks net::ParseUrl from both sides: a table of addresses with the host, port and target each
 * must give, and a list of addresses that must raise EHttpError.
 */
#include "net/Url.h"

#include <gtest/gtest.h>
#include <ostream>

#include "net/HttpError.h"
#include "tests/support/NamedRow.h"

namespace {

struct UrlCase {
    const char* name;
    std::string url;
    std::string host;
    unsigned short port;
    std::string target;
};

using test_support::PrintTo;

class Url : public testing::TestWithParam<UrlCase> {};

TEST_P(Url, SplitsIntoHostPortAndTarget)
{
    const net::Endpoint endpoint = net::ParseUrl(GetParam().url);
    EXPECT_EQ(endpoint.host, GetParam().host);
    EXPECT_EQ(endpoint.port, GetParam().port);
    EXPECT_EQ(endpoint.target, GetParam().target);
}

// The rows fix that a scheme may be in upper case, that the port is 80 and the target "/" when
// left out, that a query stays while a fragment goes, and that an IPv6 host keeps its brackets.
INSTANTIATE_TEST_SUITE_P(Table, Url,
    testing::Values(
        UrlCase{"HostAndPath", "http://lookup.example.jp/service/xmlrpc/", "lookup.example.jp", 80, "/service/xmlrpc/"},
        UrlCase{"WithPort", "HTTP://127.0.0.1:8080/a?b=c#frag", "127.0.0.1", 8080, "/a?b=c"},
        UrlCase{"NoPath", "http://localhost", "localhost", 80, "/"},
        UrlCase{"Ipv6Address", "http://[::1]/service/", "[::1]", 80, "/service/"},
        UrlCase{"Ipv6AddressWithPort", "http://[fe80::1:2]:8080", "[fe80::1:2]", 8080, "/"}),
    test_support::RowName);

TEST(Url, RejectsWhatIsNotAPlainHttpAddress)
{
    // Ports fail when zero, above 65535, empty, signed or not all digits. User names, a missing
    // scheme, and IPv6 addresses with absent, unclosed or empty brackets fail too.
    for (const char* url : {"https://x/", "http://", "http://:80/", "http://x:0/", "http://x:99999/", "http://x:/",
             "http://x:+80/", "http://x:8o/", "http://u@x/", "x/y", "http://[::1/", "http://[]/", "http://[::1]x/",
             "http://[::1]:/", "http://::1/", "http://[g::1]/"})
        EXPECT_THROW(net::ParseUrl(url), EHttpError) << url;
}

}  // namespace
