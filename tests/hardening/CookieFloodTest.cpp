#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "net/IdHTTP.h"
#include "service/EventLog.h"
#include "service/LookupService.h"
#include "service/PostcodeTable.h"
#include "tests/net/ScriptedReplies.h"
#include "tests/net/ScriptedServer.h"
#include "tests/support/NamedRow.h"

namespace {

// The service that scripts/with-service runs beside this binary, in the namespace they share.
constexpr auto ServiceUrl = u"http://127.0.0.1/service/xmlrpc/";

constexpr std::string_view Call
    = "<?xml version=\"1.0\"?><methodCall><methodName>fetchAddressByPostcode</methodName>"
      "<params><param><value><string>1010047</string></value></param></params></methodCall>";

std::string ThousandCookies()
{
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "Set-Cookie: c" + std::to_string(i) + "=" + std::string(24, 'v') + "\r\n";
    return lines;
}

struct FloodCase {
    const char* name;
    std::string setCookieLines;  // what one reply of another server on the same host sets
};

using test_support::PrintTo;

class CookieFlood : public testing::TestWithParam<FloodCase> {};

// Without bounds on the cookie store and the Cookie line, every later request head outgrows
// what the service reads; a control byte sent back makes the service refuse every request.
TEST_P(CookieFlood, LeavesTheNextRequestSmallEnoughForTheService)
{
    ScriptedServer flooder({replies::Ok(replies::XML, GetParam().setCookieLines)});
    TIdHTTP client;
    TMemoryStream request;
    request.Write(Call);
    TMemoryStream scratch;
    ASSERT_NO_THROW(client.Post(rtl::FromUtf8(flooder.Url()), request, scratch));

    TMemoryStream response;
    ASSERT_NO_THROW(client.Post(ServiceUrl, request, response));
    const auto table = service::PostcodeTable::Load(POSTCODE_FIXTURE_TABLE);
    std::ostringstream logged;
    service::EventLog log(logged);
    service::LookupService lookup(table, log);
    EXPECT_EQ(response.Bytes(), lookup.Answer(Call));
}

INSTANTIATE_TEST_SUITE_P(Replies, CookieFlood,
    testing::Values(FloodCase{"OneCookieOf9KB", "Set-Cookie: big=" + std::string(9 * 1024, 'x') + "\r\n"},
        FloodCase{"AThousandCookies", ThousandCookies()},
        FloodCase{"ThreeCookiesOf4000Bytes",
            "Set-Cookie: a=" + std::string(3997, 'a') + "\r\nSet-Cookie: b=" + std::string(3997, 'b')
                + "\r\nSet-Cookie: c=" + std::string(3997, 'c') + "\r\n"},
        FloodCase{"ControlByteInAValue",
            "Set-Cookie: a=b\x01"
            "c\r\n"},
        FloodCase{"DeleteByteInAValue", "Set-Cookie: a=b\x7f\r\n"},
        FloodCase{"ControlByteInAName",
            "Set-Cookie: a\x02"
            "b=1\r\n"}),
    test_support::RowName);

}  // namespace
