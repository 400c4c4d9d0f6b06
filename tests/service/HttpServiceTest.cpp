/*
 * Checks a postal code lookup over XML-RPC from the client's side, by writing raw bytes to a
 * running HttpServer on the loopback address and reading back what it answers. Most tests use one
 * fixture, which owns the table, the log and a server on a port of its own; the last few build a
 * server with a small handler, or call LookupService directly. Tables of named rows feed the
 * parameterised suites, so a new case is usually a new row. Request builders produce the bytes,
 * ServiceConnection carries them, and the replies are compared as whole lists of named members.
 * Several tests rest on timing: they pause between writes to split a request, or measure when a
 * connection is closed.
 */
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iconv.h>
#include <libxml/parser.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "service/HttpServer.h"
#include "service/LookupService.h"
#include "service/MarkupBounds.h"
#include "service/PlainReply.h"
#include "service/PostcodeTable.h"
#include "tests/service/ServiceClient.h"
#include "tests/support/NamedRow.h"

namespace {

using service::HttpServer;
using test_support::PrintTo;

// Builds one expected address with its members in the order in which a reply is compared. The
// order also matters to ServesManyClientsAtOnce, which takes the prefecture by its position, 2. A
// yid is passed as text but typed as int.
Struct Address(const char* yid, const char* zipcode, const char* prefecture, const char* city, const char* town,
    const char* prefectureKana, const char* cityKana, const char* townKana)
{
    return {{"yid", "int", yid}, {"zipcode", "string", zipcode}, {"prefecture", "string", prefecture},
        {"city", "string", city}, {"town", "string", town}, {"prefecture_kana", "string", prefectureKana},
        {"city_kana", "string", cityKana}, {"town_kana", "string", townKana}};
}

// Takes the address by value, so the caller's copy stays as it was, and adds the office as a ninth
// member at the end. An address without an office has no such member at all, rather than an empty
// one.
Struct Office(Struct address, const char* office)
{
    address.push_back({"office", "string", office});
    return address;
}

// The code is turned into text because a member holds its value as text beside its type: -32700
// becomes the int member "-32700".
Struct FaultOf(int code, const std::string& text)
{
    return {{"faultCode", "int", std::to_string(code)}, {"faultString", "string", text}};
}

// Whether a reply's Date is an IMF-fixdate (RFC 9110) within a few seconds of now: the service's
// clock is read once a second.
testing::AssertionResult DatedNow(const http::response<http::string_body>& reply)
{
    // strptime needs a text that ends in a null character, which the header's view does not
    // promise, so the value is copied first. A reply without a Date gives an empty string, which
    // fails the check below.
    const std::string date(reply[http::field::date]);
    std::tm utc{};
    const char* end = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
    // strptime gives null on a mismatch and otherwise the place where it stopped, so anything
    // after GMT is caught by the second test. The length is tested as well because strptime also
    // takes a one-digit day or extra blanks. The fixed form is 3 for the day name, 2 for the comma
    // and blank, 11 for the date, 1, 8 for the time, 1 and 3 for GMT: 29.
    if (!end || *end != '\0' || date.size() != 29)
        return testing::AssertionFailure() << "no IMF-fixdate: \"" << date << '"';
    // timegm reads the broken-down time as UTC; mktime would shift it by the machine's own time
    // zone. The difference is positive when the reply's date lies in the past.
    const auto off = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(timegm(&utc));
    // The window is uneven because a date in whole seconds normally lags: at 12.9 s a reply
    // stamped 12 is already 0.9 s behind, and a clock read once a second may add nearly another
    // second. Being ahead by more than one second has no such excuse.
    if (off < std::chrono::seconds(-1) || off > std::chrono::seconds(3))
        return testing::AssertionFailure() << date << " is not now";
    return testing::AssertionSuccess();
}

// The single address of code 1010047, which most tests ask for. A test that compares with it shows
// that the call got through to the lookup and back, not merely that some reply came.
const Struct Uchikanda = Address("101004701", "1010047", "東京都", "千代田区", "内神田", "ﾄｳｷｮｳﾄ", "ﾁﾖﾀﾞｸ", "ｳﾁｶﾝﾀﾞ");

// Googletest builds a new fixture for each test, so a test gets a server, a port and a log that no
// other test has touched.
class HttpServiceTest : public testing::Test {
protected:
    // libxml2 wants its global state set up before several threads use it. This runs once for a
    // suite, before its first fixture starts the server's threads.
    static void SetUpTestSuite() { xmlInitParser(); }

    // The reply to one request on a fresh connection.
    http::response<http::string_body> Exchange(std::string_view bytes)
    {
        // The connection lives for this one exchange and is closed on return, so a test that cares
        // about keep-alive or about the server closing must hold a ServiceConnection of its own.
        ServiceConnection connection(server_.Port());
        connection.Send(bytes);
        return connection.Read();
    }

    // Expects status 200 even where the caller looks for a fault, since an XML-RPC fault travels
    // in an ordinary successful reply. The expectation does not end the test, so the body is still
    // returned and compared.
    std::string Answer(std::string_view body)
    {
        const auto reply = Exchange(ClientRequest(body));
        EXPECT_EQ(reply.result(), http::status::ok);
        return reply.body();
    }

    // The order of these members matters. The server's handlers use the table and the log, and the
    // log writes to the stream, so each is declared after what it uses. Destruction runs
    // backwards: the server goes first, while the rest is still there.
    const service::PostcodeTable table_ = service::PostcodeTable::Load(POSTCODE_FIXTURE_TABLE);
    std::ostringstream logged_;
    service::EventLog log_{logged_};
    // Port 0 lets the system pick a free port, which tests then ask for with Port(), so runs side
    // by side do not collide. The 4 is the number of loops; the test of bad request lines counts
    // its connections by it. The lambda may capture this because the members it uses are already
    // built.
    HttpServer server_{{boost::asio::ip::make_address("127.0.0.1"), 0}, 4,
        [this] { return service::LookupHandler(table_, log_); }, log_};
};

// A table of requests to the lookup's server, each row a test of its own named after the row.
template <class Row> class HttpServiceTable : public HttpServiceTest, public testing::WithParamInterface<Row> {
};

// One code as a caller writes it and the addresses expected for it. An empty list means that the
// lookup must answer with an empty array, not with a fault.
struct LookupCase {
    const char* name;
    const char* postcode;
    std::vector<Struct> addresses;
};

class HttpServiceCodeTest : public HttpServiceTable<LookupCase> {};

TEST_P(HttpServiceCodeTest, AnswersEveryAddressOfACode)
{
    // Compares the whole list, so a missing, extra or reordered address fails. A result that holds
    // no value is unequal even to an empty list, so the row for an unknown code cannot pass on an
    // unreadable reply.
    EXPECT_EQ(ReadArrayOfStructs(Answer(LookupCall(GetParam().postcode))), GetParam().addresses);
}

// The first three rows are one code written plainly, with a hyphen and in full-width digits, and
// must give the same address. 4980000 belongs to two prefectures, and its order is relied on by
// ServesManyClientsAtOnce. For 0600000 the yid is 60000001: an int has no leading zero, so it is
// one digit shorter than the others. Row names become test names, so they must be unique within a
// table and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Codes, HttpServiceCodeTest,
    testing::Values(LookupCase{"OneTown", "1010047", {Uchikanda}}, LookupCase{"Hyphen", "101-0047", {Uchikanda}},
        LookupCase{"FullWidth", "１０１－００４７", {Uchikanda}},
        LookupCase{"SeveralTowns", "4520961",
            {Address("452096101", "4520961", "愛知県", "清須市", "春日明河原", "ｱｲﾁｹﾝ", "ｷﾖｽｼ", "ﾊﾙﾋｱｹｶﾞﾜﾗ"),
                Address("452096102", "4520961", "愛知県", "清須市", "春日一番割", "ｱｲﾁｹﾝ", "ｷﾖｽｼ", "ﾊﾙﾋｲﾁﾊﾞﾝﾜﾘ"),
                Address("452096103", "4520961", "愛知県", "清須市", "春日壱屋敷", "ｱｲﾁｹﾝ", "ｷﾖｽｼ", "ﾊﾙﾋｲﾁﾔｼｷ"),
                Address("452096104", "4520961", "愛知県", "清須市", "春日一本松", "ｱｲﾁｹﾝ", "ｷﾖｽｼ", "ﾊﾙﾋｲｯﾎﾟﾝﾏﾂ"),
                Address("452096105", "4520961", "愛知県", "清須市", "春日稲荷", "ｱｲﾁｹﾝ", "ｷﾖｽｼ", "ﾊﾙﾋｲﾅﾘ")}},
        LookupCase{"TwoPrefectures", "4980000",
            {Address("498000001", "4980000", "愛知県", "弥富市", "", "ｱｲﾁｹﾝ", "ﾔﾄﾐｼ", ""),
                Address("498000002", "4980000", "三重県", "桑名郡木曽岬町", "", "ﾐｴｹﾝ", "ｸﾜﾅｸﾞﾝｷｿｻｷﾁｮｳ", "")}},
        LookupCase{"OfficeWithStreet", "1008111",
            {Office(Address("100811101", "1008111", "東京都", "千代田区", "千代田１－１", "ﾄｳｷｮｳﾄ", "ﾁﾖﾀﾞｸ", "ﾁﾖﾀﾞ"),
                "宮内庁")}},
        LookupCase{"EmptyTown", "0600000",
            {Address("60000001", "0600000", "北海道", "札幌市中央区", "", "ﾎｯｶｲﾄﾞｳ", "ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ", "")}},
        LookupCase{"UnknownCode", "9999999", {}}),
    test_support::RowName);

TEST_F(HttpServiceTest, RepliesAsTheClientExpects)
{
    ServiceConnection connection(server_.Port());
    connection.Send(ClientRequest(LookupCall("1010047")));
    const auto reply = connection.Read();
    // Beast writes a version as major times ten plus minor, so 10 is HTTP/1.0. In that version a
    // connection closes by default, which is why the reply has to say keep-alive outright.
    EXPECT_EQ(reply.version(), 10u);
    EXPECT_EQ(reply[http::field::connection], "keep-alive");
    EXPECT_EQ(reply[http::field::content_type], "text/xml; charset=utf-8");
    // The length is in bytes, as is the size of the body string, so the Japanese text in the
    // answer does not upset the comparison.
    EXPECT_EQ(reply[http::field::content_length], std::to_string(reply.body().size()));
    EXPECT_TRUE(DatedNow(reply));
    EXPECT_TRUE(reply.body().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse>"));

    // Kept alive as asked: a second request goes over the same connection.
    connection.Send(ClientRequest(LookupCall("0600000")));
    // If the reply could not be read, value() throws and the test fails here rather than comparing
    // a size that does not exist.
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()).value().size(), 1u);
}

// The loop's clock goes on: a connection kept alive past a second is told the new second's date.
TEST_F(HttpServiceTest, DatesEachReplyAsTheSecondsPass)
{
    ServiceConnection connection(server_.Port());
    std::vector<std::string> dates;
    // Both requests use one connection, so the second date cannot come from a freshly accepted
    // one. The pause of 1.1 s comes before the second request only and is longer than the second
    // between two readings of the clock, so at least one new reading must fall in between.
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        connection.Send(ClientRequest(LookupCall("1010047")));
        const auto reply = connection.Read();
        EXPECT_TRUE(DatedNow(reply));
        // Makes a string of its own from the header's view, because the reply that the view points
        // into is gone at the end of the round.
        dates.emplace_back(reply[http::field::date]);
    }
    EXPECT_NE(dates.front(), dates.back());
}

// The head of a request up to its Content-Length.
struct HeadCase {
    const char* name;
    const char* head;
};

class HttpServiceClosingTest : public HttpServiceTable<HeadCase> {};

TEST_P(HttpServiceClosingTest, ClosesWhenTheRequestDoesNotAskToKeepAlive)
{
    const std::string body = LookupCall("1010047");
    ServiceConnection connection(server_.Port());
    // The parentheses make a std::string first. Without them two plain character pointers would be
    // added, which does not compile. The head from the row already ends in a line end, so the
    // length starts a new line, and the empty line after it ends the head.
    connection.Send(GetParam().head + ("Content-Length: " + std::to_string(body.size())) + "\r\n\r\n" + body);
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
    // The answer must come in full before the close, so the reply is read first and the end of the
    // connection is looked for after it.
    EXPECT_TRUE(connection.ClosedByServer());
}

INSTANTIATE_TEST_SUITE_P(Heads, HttpServiceClosingTest,
    testing::Values(HeadCase{"Http10", "POST /service/xmlrpc/ HTTP/1.0\r\n"},
        HeadCase{"ConnectionClose", "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"}),
    test_support::RowName);

TEST_F(HttpServiceTest, AnswersExpectContinueBeforeTheBody)
{
    const std::string body = LookupCall("1010047");
    ServiceConnection connection(server_.Port());
    // Sends the head alone. The server must answer before any of the body has come; one that
    // waited for the body would leave both sides waiting for each other.
    connection.Send("POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n");
    // The interim 100 is read as a reply of its own, with the real answer following as a second
    // one on the same connection.
    EXPECT_EQ(connection.Read().result(), http::status::continue_);
    connection.Send(body);
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
}

TEST_F(HttpServiceTest, SendsNoInterimReplyToAnHttp10Client)
{
    const std::string body = LookupCall("1010047");
    ServiceConnection connection(server_.Port());
    // The body goes out together with the head, since an HTTP/1.0 client knows no interim reply
    // and would not wait for one. The first thing read must then be the final 200; a 100 here
    // would be taken for the answer.
    connection.Send("POST /service/xmlrpc/ HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body);
    const auto reply = connection.Read();
    EXPECT_EQ(reply.result(), http::status::ok);
    EXPECT_EQ(ReadArrayOfStructs(reply.body()), std::vector<Struct>{Uchikanda});
}

// A request target and the status it must get. Two suites share it, one with HEAD requests and one
// with calls whose target is a full URL.
struct TargetCase {
    const char* name;
    const char* target;
    http::status status;
};

class HttpServiceHeadTest : public HttpServiceTable<TargetCase> {};

TEST_P(HttpServiceHeadTest, AnswersHeadWithoutABody)
{
    const std::string body = LookupCall("1010047");
    ServiceConnection connection(server_.Port());
    connection.Send(std::string("HEAD ") + GetParam().target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // A reply to HEAD may state the length of a body that is not sent, so the reader has to know
    // not to wait for one. That is why it is read in its own way here.
    const auto head = connection.ReadHeadReply();
    EXPECT_EQ(head.result(), GetParam().status);
    EXPECT_TRUE(DatedNow(head));
    // Only a stated length of zero is ruled out; the exact number is not compared.
    EXPECT_NE(head[http::field::content_length], "0");
    // Had the body been sent, it would now be read as the reply to this request.
    connection.Send(ClientRequest(body));
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
}

// The endpoint exists but takes only POST, hence 405, while a path that does not exist is 404
// whatever the method.
INSTANTIATE_TEST_SUITE_P(Targets, HttpServiceHeadTest,
    testing::Values(TargetCase{"Endpoint", "/service/xmlrpc/", http::status::method_not_allowed},
        TargetCase{"OtherPath", "/elsewhere", http::status::not_found}),
    test_support::RowName);

class HttpServiceAbsoluteTargetTest : public HttpServiceTable<TargetCase> {};

TEST_P(HttpServiceAbsoluteTargetTest, TakesTheTargetInAbsoluteForm)
{
    const std::string body = LookupCall("1010047");
    // A valid Host field is sent with each target, so a refusal must come from the target itself
    // and not from the head around it.
    const auto reply = Exchange(std::string("POST ") + GetParam().target
        + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(reply.result(), GetParam().status);
    // A refusal carries no lookup result, so the body is read as an answer only where the row
    // expects success.
    if (GetParam().status == http::status::ok) {
        EXPECT_EQ(ReadArrayOfStructs(reply.body()), std::vector<Struct>{Uchikanda});
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, HttpServiceAbsoluteTargetTest,
    testing::Values(TargetCase{"Endpoint", "http://localhost/service/xmlrpc/", http::status::ok},
        TargetCase{"CapitalSchemeAndPort", "HTTP://127.0.0.1:80/service/xmlrpc/", http::status::ok},
        TargetCase{"NoFinalSlash", "http://localhost/service/xmlrpc", http::status::not_found},
        TargetCase{"NoPath", "http://localhost", http::status::not_found},
        TargetCase{"Ipv6Host", "http://[::1]:80/service/xmlrpc/", http::status::ok},
        TargetCase{"EmptyPort", "http://h:/service/xmlrpc/", http::status::ok},
        TargetCase{"QueryBeforePath", "http://h?q/service/xmlrpc/", http::status::not_found},
        TargetCase{"NoHost", "http:///service/xmlrpc/", http::status::bad_request},
        TargetCase{"PortWithoutHost", "http://:80/service/xmlrpc/", http::status::bad_request},
        TargetCase{"UserAndFragmentBeforePath", "http://u@h#/service/xmlrpc/", http::status::bad_request},
        TargetCase{"User", "http://u@h/service/xmlrpc/", http::status::bad_request},
        TargetCase{"Fragment", "http://h/service/xmlrpc/#f", http::status::bad_request},
        TargetCase{"LetterInPort", "http://h:8o/service/xmlrpc/", http::status::bad_request},
        TargetCase{"BadPercentEscape", "http://h%zz/service/xmlrpc/", http::status::bad_request},
        TargetCase{"UnclosedBracket", "http://[::1/service/xmlrpc/", http::status::bad_request},
        TargetCase{"NameInBrackets", "http://[h]/service/xmlrpc/", http::status::bad_request}),
    test_support::RowName);

// Gives the text joined to itself that many times with nothing in between, and an empty string for
// zero times.
std::string Repeated(std::string_view text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// A methodCall start tag with that many attributes of three-letter names.
std::string ManyAttributes(int count)
{
    // The names count in base 52 with the first letter changing fastest: 0 is "aaa", 1 is "baa",
    // 52 is "aba" and 2704, which is 52 times 52, is "aab". They stay distinct up to 140608
    // attributes. That matters because XML forbids a repeated attribute in a tag, and the call
    // would then fail for another reason than the one tested.
    constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string tag = "<methodCall";
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // Adds seven bytes per attribute: a blank, three letters, an equals sign and two quotes.
        // The callers' totals follow from this, 3500 bytes for 500 attributes and 56000 for 8000.
        tag += {' ', Letters[n % 52], Letters[n / 52 % 52], Letters[n / 2704 % 52], '=', '"', '"'};
    }
    return tag + ">";
}

// The text in another encoding, by the C library's converter.
std::string Encoded(std::string_view utf8, const char* encoding)
{
    // The handle is closed on every way out of the function, including the throw when a text
    // cannot be converted. iconv_t is itself a pointer type, so the pointer is removed to get the
    // type that unique_ptr expects.
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, decltype(&iconv_close)> converter(
        iconv_open(encoding, "UTF-8"), &iconv_close);
    // iconv_open reports failure with the value -1 cast to a handle, not with null, so a test for
    // null would miss it.
    if (converter.get() == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no converter to ") + encoding);
    std::string in(utf8);
    // Four bytes for each byte of input is enough even for UCS-4, where one ASCII byte becomes
    // four, and eight more are spare. The seven digits "1010047" get room for 36 bytes and use 28
    // in that encoding.
    std::string out(in.size() * 4 + 8, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size();
    std::size_t room = out.size();
    // iconv moves both pointers on and lowers both counts as it goes. It gives -1 for bytes that
    // it cannot convert and also for too little room.
    if (iconv(converter.get(), &from, &left, &to, &room) == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("cannot convert to ") + encoding);
    // What is left of the room is the unused tail, which must go because the body's length is sent
    // with it. In the example above, 8 of the 36 bytes are left and 28 are kept.
    out.resize(out.size() - room);
    return out;
}

// An XML declaration naming the encoding, without the call's own (LookupCall starts with one).
std::string Declared(std::string_view encoding)
{
    // Only names an encoding; the bytes stay ASCII. Callers may therefore declare one encoding and
    // write another, which several rows do on purpose.
    return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>";
}

// Cuts after the first "?>", so the text passed in must start with a declaration.
std::string WithoutDeclaration(const std::string& call) { return call.substr(call.find("?>") + 2); }

// A call declared as UTF-7 whose markup is written as UTF-7 writes '<', so no byte '<' shows it.
std::string Utf7Call()
{
    std::string call = WithoutDeclaration(LookupCall("1010047"));
    // The search goes on from where the last replacement was made. The text put in holds no '<'
    // itself, so the loop moves forward and ends. "+ADw-" is UTF-7 for '<': the 16 bits of 003C,
    // cut into groups of six, give the letters A, D and w.
    for (auto at = call.find('<'); at != std::string::npos; at = call.find('<', at))
        call.replace(at, 1, "+ADw-");
    return Declared("UTF-7") + call;
}

// A call in UTF-16 (little-endian, after its byte order mark) with `units` before its root.
std::string Utf16Call(std::string_view units)
{
    // The units are put in as raw bytes and not converted, so a caller can write what no converter
    // would produce. One byte makes the length odd, and the bytes 00 D8 are the unit D800, the
    // first half of a surrogate pair with no second half after it. No encoding is declared; the
    // mark alone tells it.
    return "\xFF\xFE" + std::string(units) + Encoded(WithoutDeclaration(LookupCall("1010047")), "UTF-16LE");
}

// A call under a document type whose attribute list gives its elements many namespace defaults.
std::string DefaultingDoctype()
{
    std::string doctype = "<!DOCTYPE methodCall [<!ATTLIST value";
    // Adds the defaults n0 to n99, each for a namespace of its own. A parser that applied them
    // would give every value element a hundred declarations that the call never wrote, so a short
    // body would grow in memory. The expected fault names the attribute-list declaration itself.
    for (int i = 0; i < 100; ++i)
        doctype += " xmlns:n" + std::to_string(i) + " CDATA \"u" + std::to_string(i) + "\"";
    return doctype + ">]>" + WithoutDeclaration(LookupCall("1010047"));
}

// The body is a std::string and not a plain pointer because some rows hold null characters or are
// put together when the table is built.
struct FaultCase {
    const char* name;
    std::string body;
    Struct fault;
};

class HttpServiceFaultTest : public HttpServiceTable<FaultCase> {};

// Compares both the code and the exact text of the fault, so a change of wording in the service
// shows up here.
TEST_P(HttpServiceFaultTest, FaultsABadCall) { EXPECT_EQ(ReadFault(Answer(GetParam().body)), GetParam().fault); }

// The fault codes sort the rows by the stage that refuses them. -32700 is XML that is not well
// formed or bytes that contradict their encoding, -32701 an encoding that is not taken, -32600
// sound XML that is no acceptable call, -32601 an unknown method and -32602 a wrong parameter.
// Where a body has two defects, the code shows which is reported first: EBCDIC with a document
// type is refused for its encoding, not for its attribute list.
std::vector<FaultCase> BadCalls()
{
    // Stops before the end tag on purpose, so a row can add its own params and must then close
    // methodCall itself.
    const std::string call = "<methodCall><methodName>fetchAddressByPostcode</methodName>";
    // Some values sit just past a limit: 10000000 has eight digits, 4294967296 is 2 to the 32nd
    // and would wrap to 0 in four bytes, and 9223372036854775808 is one more than a signed
    // eight-byte number can hold. The row with an echoed carriage return shows XML's rule for line
    // ends: "&#13;" stays a carriage return, while the written "\r\n" becomes "\n". Literals with
    // a null character inside are given a length, since they would otherwise end at it.
    return {
        {"NotWellFormed", "<methodCall><methodName>", FaultOf(-32700, "not well-formed XML")},
        {"EmptyBody", "", FaultOf(-32700, "not well-formed XML")},
        {"OtherRoot", "<methodResponse/>",
            FaultOf(-32600, "not an XML-RPC methodCall: the root element is not methodCall")},
        {"NoMethodName", "<methodCall/>", FaultOf(-32600, "not an XML-RPC methodCall: no methodName")},
        {"ParamWithoutValue", call + "<params><param/></params></methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: a param without a value")},
        {"OtherMethod", "<methodCall><methodName>a&amp;b</methodName></methodCall>",
            FaultOf(-32601, "unknown method: a&b")},
        {"CarriageReturnEchoed", "<methodCall><methodName>a&#13;b\r\nc</methodName></methodCall>",
            FaultOf(-32601, "unknown method: a\rb\nc")},
        {"NoParams", call + "</methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"TwoParams",
            call + "<params><param><value>1010047</value></param><param><value>1</value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"IntParamPastSevenDigits",
            call + "<params><param><value><int>10000000</int></value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"NegativeI4Param", call + "<params><param><value><i4>-1</i4></value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"IntParamPastFourBytes",
            call + "<params><param><value><int>4294967296</int></value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"IntParamNotANumber", call + "<params><param><value><int>1e6</int></value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"DoubleParam", call + "<params><param><value><double>1010047</double></value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"NotACode", LookupCall("<1010047&>"), FaultOf(-32602, "not a postal code of seven digits: <1010047&>")},
        {"InternalEntity",
            "<!DOCTYPE methodCall [<!ENTITY code \"1010047\">]>" + call
                + "<params><param><value><string>&code;</string></value></param></params></methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: an entity declaration")},
        {"ExternalEntity",
            "<!DOCTYPE methodCall [<!ENTITY code SYSTEM \"file:///etc/hostname\">]>" + call
                + "<params><param><value><string>&code;</string></value></param></params></methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: an entity declaration")},
        {"ParameterEntityReference", "<!DOCTYPE methodCall [ %code; ]>" + call + "</methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: a parameter entity reference")},
        {"AttributeListAfterAQuotedBracket",
            "<!DOCTYPE methodCall [<!NOTATION n SYSTEM \"]>\"><!ATTLIST methodName a CDATA \"1\">]>" + call
                + "</methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: an attribute-list declaration")},
        {"UnknownDeclarationInTheSubset", "<!DOCTYPE methodCall [<!FOO>]>" + call + "</methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: a document type declaration")},
        // Declared only in the external subset, which is never read: the reference stays unexpanded.
        {"EntityOfAnExternalSubset",
            "<!DOCTYPE methodCall SYSTEM \"file://" POSTCODE_FIXTURE_TABLE "\">" + call
                + "<params><param><value><string>&code;</string></value></param></params></methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: a string holds more than text")},
        {"ElementInAString",
            call + "<params><param><value><string>1010047<b/></string></value></param></params></methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: a string holds more than text")},
        {"AttributesWithinTheBodyLimit",
            ManyAttributes(500) + call.substr(std::string_view("<methodCall>").size()) + "</methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: an element with attributes")},
        {"AttributeAfterNewline",
            call + "<params><param><value><string\nlang='ja'>1010047</string></value></param></params></methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: an element with attributes")},
        {"TooManyElements",
            call + "<params>" + Repeated("<param><value>1</value></param>", 40) + "</params></methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: too many elements")},
        {"TooManyUnknownElements", call + Repeated("<x/>", 9) + "</methodCall>",
            FaultOf(-32600, "not an XML-RPC methodCall: too many elements that XML-RPC does not name")},
        {"Utf7HidingItsMarkup", Utf7Call(), FaultOf(-32701, "unsupported encoding: UTF-7")},
        {"Ebcdic", Encoded(Declared("IBM037") + LookupCall("1010047"), "IBM037"),
            FaultOf(-32701, "unsupported encoding: the body is not UTF-8")},
        {"EbcdicWithDefaultedAttributes", Encoded(Declared("IBM037") + DefaultingDoctype(), "IBM037"),
            FaultOf(-32701, "unsupported encoding: the body is not UTF-8")},
        {"Utf16WithoutAMark", Encoded(Declared("UTF-16") + LookupCall("1010047"), "UTF-16BE"),
            FaultOf(-32701, "unsupported encoding: the body is not UTF-8")},
        {"Ucs4", Encoded(LookupCall("1010047"), "UCS-4LE"),
            FaultOf(-32701, "unsupported encoding: the body is not UTF-8")},
        {"Utf16WithALoneSurrogate", Utf16Call(std::string("\0\xD8", 2)),
            FaultOf(-32700, "not well-formed XML: the body is not UTF-16")},
        {"Utf16OfAnOddLength", Utf16Call("\x20"), FaultOf(-32700, "not well-formed XML: the body is not UTF-16")},
        {"Utf16WithANul", Utf16Call(std::string("\x20\0\0\0", 4)), FaultOf(-32700, "not well-formed XML")},
        {"Utf16WithTwoMarks", Encoded("\uFEFF\uFEFF" + WithoutDeclaration(LookupCall("1010047")), "UTF-16LE"),
            FaultOf(-32700, "not well-formed XML")},
        {"Utf16DeclaredAsUtf8", Encoded("\uFEFF" + LookupCall("1010047"), "UTF-16LE"),
            FaultOf(-32700, "not well-formed XML: UTF-16 by its byte order mark, declared as UTF-8")},
        {"Utf8MarkDeclaredAsLatin1",
            "\xEF\xBB\xBF" + Declared("ISO-8859-1") + WithoutDeclaration(LookupCall("1010047")),
            FaultOf(-32700, "not well-formed XML: UTF-8 by its byte order mark, declared as ISO-8859-1")},
        {"Utf16DeclaredWithoutAMark", Declared("UTF-16") + WithoutDeclaration(LookupCall("1010047")),
            FaultOf(-32701, "unsupported encoding: UTF-16")},
        {"UsAsciiDeclaredOnOtherBytes", Declared("US-ASCII") + WithoutDeclaration(LookupCall("１０１００４７")),
            FaultOf(-32700, "not well-formed XML")},
        {"Latin1Decoded", Declared("ISO-8859-1") + "<methodCall><methodName>caf\xE9</methodName></methodCall>",
            FaultOf(-32601, "unknown method: caf\u00E9")},
        {"DeclaredTwice", "<?xml version='1.0' encoding='UTF-8' encoding='UTF-7'?>" + LookupCall("1010047"),
            FaultOf(-32701, "unsupported encoding: UTF-7")},
        {"NulInAString",
            LookupCall(std::string("10100\0"
                                   "47",
                7)),
            FaultOf(-32700, "not well-formed XML")},
        {"NulBeforeTheRoot", std::string("\n\0", 2) + LookupCall("1010047"), FaultOf(-32700, "not well-formed XML")},
        {"NotUtf8", LookupCall("1010047\xC0\xAF"), FaultOf(-32700, "not well-formed XML: the body is not UTF-8")},
        {"NotUtf8Undeclared",
            WithoutDeclaration(LookupCall("\xFF"
                                          "1010047")),
            FaultOf(-32700, "not well-formed XML: the body is not UTF-8")},
        {"DoctypeWithDefaultedAttributes", DefaultingDoctype(),
            FaultOf(-32600, "not an XML-RPC methodCall: an attribute-list declaration")},
        {"I8ParamPastEightBytes",
            call + "<params><param><value><i8>9223372036854775808</i8></value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
        {"IntParamWithABlankInside",
            call + "<params><param><value><int>101 0047</int></value></param></params></methodCall>",
            FaultOf(-32602, "fetchAddressByPostcode takes one string, the postal code")},
    };
}

INSTANTIATE_TEST_SUITE_P(Calls, HttpServiceFaultTest, testing::ValuesIn(BadCalls()), test_support::RowName);

// A body that must be answered like the plain call. There is no field for the answer because the
// rows share one.
struct BodyCase {
    const char* name;
    std::string body;
};

class HttpServiceEncodingTest : public HttpServiceTable<BodyCase> {};

TEST_P(HttpServiceEncodingTest, ReadsACallInEveryEncodingItTakes)
{
    // However the call was encoded, the result must be the same address, so a body that was
    // decoded only in part cannot pass.
    EXPECT_EQ(ReadArrayOfStructs(Answer(GetParam().body)), std::vector<Struct>{Uchikanda});
}

// The rows go beyond UTF-8: the calls also come in UTF-16 of both byte orders and declared as
// ASCII or Latin-1. They are the counterpart of BadCalls, and a tighter rule for encodings or
// document types has to leave these rows working.
std::vector<BodyCase> Utf8Calls()
{
    // The declaration is taken off so that a row can put its own in front, or none. An XML
    // declaration may stand only at the very start of a document, so a second one would spoil the
    // call.
    const std::string call = WithoutDeclaration(LookupCall("1010047"));
    // Writing U+FEFF before the conversion gives the byte order mark in the right order by itself:
    // FF FE for little-endian, FE FF for big-endian. The document types with "]>" inside a comment
    // or an instruction, or "]" inside a quoted name, check that the end of the subset is not
    // found too early. An instruction that merely mentions the word encoding must not count as a
    // declaration.
    return {
        {"ByteOrderMark", "\xEF\xBB\xBF" + LookupCall("1010047")},
        {"DeclaredUsAscii", Declared("us-ascii") + call},
        {"DeclaredLowerCaseWithBlanks", "<?xml version='1.0' encoding = 'utf-8' standalone='yes'?>" + call},
        {"Undeclared", call},
        {"EncodingInAnInstruction", "<?xml-stylesheet href='encoding'?>" + call},
        {"Utf16LittleEndian", Encoded("\uFEFF" + call, "UTF-16LE")},
        {"Utf16BigEndianDeclared", Encoded("\uFEFF" + Declared("UTF-16") + call, "UTF-16BE")},
        {"Utf16FullWidthCode", Encoded("\uFEFF" + WithoutDeclaration(LookupCall("１０１－００４７")), "UTF-16LE")},
        {"Utf16SurrogatePair", Encoded("\uFEFF" + Declared("utf-16") + "<!-- \U00020BB7 -->" + call, "UTF-16BE")},
        {"DeclaredLatin1OnAscii", Declared("ISO-8859-1") + call},
        {"DeclaredLatin1ByAnAlias", Declared("latin1") + call},
        {"DeclaredUtf8WithoutAHyphen", Declared("UTF8") + call},
        {"Utf8MarkDeclaredUtf8", "\xEF\xBB\xBF" + Declared("utf8") + call},
        {"DoctypeAlone", "<!DOCTYPE methodCall>" + call},
        {"DoctypeWithElementDeclarations",
            "<!DOCTYPE methodCall [\n<!ELEMENT methodCall (methodName, params?)>\n<!-- ]> --><?pi ]>?>\n]>" + call},
        {"DoctypeWithANotationAndPublicId",
            "<!DOCTYPE methodCall PUBLIC \"-//x//DTD y//EN\" \"y.dtd\" [<!NOTATION n SYSTEM \"a>]b\">]>" + call},
        // Read, the file (a table, no DTD) would be a fatal error.
        {"DoctypeWhoseExternalSubsetIsNeverRead",
            "<!DOCTYPE methodCall SYSTEM \"file://" POSTCODE_FIXTURE_TABLE "\">" + call},
    };
}

INSTANTIATE_TEST_SUITE_P(Calls, HttpServiceEncodingTest, testing::ValuesIn(Utf8Calls()), test_support::RowName);

// The value is the typed element with its tags, put as it is between the value tags of a call, so
// a row chooses both the type and the spelling of the number.
struct IntCodeCase {
    const char* name;
    const char* value;
    std::vector<Struct> addresses;
};

class HttpServiceIntCodeTest : public HttpServiceTable<IntCodeCase> {};

// Callers that send any numeric-looking string as a number lose the code's leading zeros.
TEST_P(HttpServiceIntCodeTest, TakesTheCodeAsAnInt)
{
    // The call is written out by hand because LookupCall takes only a code and leaves no way to
    // choose the type of the parameter.
    EXPECT_EQ(ReadArrayOfStructs(Answer("<methodCall><methodName>fetchAddressByPostcode</methodName><params><param>"
                                        "<value>"
                  + std::string(GetParam().value) + "</value></param></params></methodCall>")),
        GetParam().addresses);
}

// A number is filled up with zeros to seven digits: 600000 becomes 0600000 and finds its address,
// the same as when the zero was kept. Both 0 and 9999999 count as codes and give an empty list,
// not a fault, which marks the two ends of the range. Blanks and line ends around the digits and a
// plus sign are accepted; BadCalls has the blank inside the digits, which is not.
INSTANTIATE_TEST_SUITE_P(Values, HttpServiceIntCodeTest,
    testing::Values(IntCodeCase{"I4", "<i4>1010047</i4>", {Uchikanda}},
        IntCodeCase{"Int", "<int>1010047</int>", {Uchikanda}},
        IntCodeCase{"Signed", "<int>+1010047</int>", {Uchikanda}},
        IntCodeCase{"LeadingZeroLost", "<int>600000</int>",
            {Address("60000001", "0600000", "北海道", "札幌市中央区", "", "ﾎｯｶｲﾄﾞｳ", "ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ", "")}},
        IntCodeCase{"LeadingZeroKept", "<i4>0600000</i4>",
            {Address("60000001", "0600000", "北海道", "札幌市中央区", "", "ﾎｯｶｲﾄﾞｳ", "ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ", "")}},
        IntCodeCase{"Largest", "<int>9999999</int>", {}}, IntCodeCase{"Zero", "<int>0</int>", {}},
        IntCodeCase{"Blanks", "<int> 1010047 </int>", {Uchikanda}},
        IntCodeCase{"LineEnds", "<i4>\r\n\t1010047\n</i4>", {Uchikanda}},
        IntCodeCase{"EightBytes", "<i8>1010047</i8>", {Uchikanda}},
        IntCodeCase{"EightBytesLeadingZero", "<i8> 0600000 </i8>",
            {Address("60000001", "0600000", "北海道", "札幌市中央区", "", "ﾎｯｶｲﾄﾞｳ", "ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ", "")}}),
    test_support::RowName);

TEST_F(HttpServiceTest, UntypedValueIsAString)
{
    // XML-RPC takes a value without a type element as a string. The hyphen makes the point, since
    // the text could not be read as a number.
    EXPECT_EQ(ReadArrayOfStructs(Answer("<methodCall><methodName>fetchAddressByPostcode</methodName><params><param>"
                                        "<value>101-0047</value></param></params></methodCall>")),
        std::vector<Struct>{Uchikanda});
}

// What looks like markup inside a comment, a CDATA section or the declaration is no element.
TEST_F(HttpServiceTest, AnswersACallWhoseOtherMarkupLooksLikeElements)
{
    // Each lookalike would cause a fault if it were taken for an element: the comments hold tags
    // with attributes, and a string may hold nothing but text. CDATA counts as text, so the string
    // is still 1010047. The blank and the line end before the closing brackets of two tags are
    // allowed by XML.
    const std::string call
        = "<?xml version='1.0' encoding=\"UTF-8\" ?>\n<!-- <methodCall a=\"1\"> -->"
          "<methodCall ><methodName>fetchAddressByPostcode</methodName\n><params><param><value><string>"
          "<![CDATA[1010047]]><!--<x y='z'/>--></string></value></param></params></methodCall>";
    EXPECT_EQ(ReadArrayOfStructs(Answer(call)), std::vector<Struct>{Uchikanda});
}

// The parser keeps the element names it has seen; thousands of made-up ones, a few per call, must
// not stop it from answering.
TEST_F(HttpServiceTest, KeepsAnsweringAfterCallsFullOfMadeUpNames)
{
    const std::string call = LookupCall("1010047");
    // Makes a call with as many unknown elements as the limit permits, set in before methodName.
    // One more would be refused as too many. The names carry their number, n0, n1 and so on,
    // starting from the given one.
    const auto crowded = [&](int first) {
        std::string names;
        for (int i = first; i < first + static_cast<int>(service::MaxUnknownElements); ++i)
            names += "<n" + std::to_string(i) + "/>";
        return call.substr(0, call.find("<methodName>")) + names + call.substr(call.find("<methodName>"));
    };
    ServiceConnection connection(server_.Port());
    // The step equals the number of names in a call, so no name comes twice and the parser meets
    // about 5000 different ones. With a limit of 8, for example, the calls would start at 0, 8, 16
    // and so on to 4992, which makes 625.
    for (int first = 0; first < 5000; first += static_cast<int>(service::MaxUnknownElements)) {
        connection.Send(ClientRequest(crowded(first)));
        // Ends the test at the first wrong answer and prints the number it began with, which tells
        // how many names had been seen by then.
        ASSERT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda}) << first;
    }
    connection.Send(ClientRequest(call));
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
}

// A request as raw bytes and the status it must get. The suite for refused requests and the one
// for faulty framing both use it.
struct StatusCase {
    const char* name;
    std::string request;
    http::status status;
};

class HttpServiceRefusalTest : public HttpServiceTable<StatusCase> {};

TEST_P(HttpServiceRefusalTest, RefusesWhatIsNotACallToTheEndpoint)
{
    const auto reply = Exchange(GetParam().request);
    EXPECT_EQ(reply.result(), GetParam().status);
    EXPECT_TRUE(DatedNow(reply));
    // HTTP requires a 405 to list the methods that are allowed, so this field is looked for with
    // that status only.
    if (GetParam().status == http::status::method_not_allowed) {
        EXPECT_EQ(reply[http::field::allow], "POST");
    }
}

std::vector<StatusCase> NotCallsToTheEndpoint()
{
    // The 8000 attributes make a body of about 56 kB, which must be refused by size before it is
    // parsed; BadCalls has 500 attributes, which are parsed and faulted. The chunk size 10001 is
    // hexadecimal for 65537, the same size as in the row with a declared length. The row that
    // fills the head with its target has no line end at all, so it must be refused without waiting
    // for one. In the last row the target is half the bound and the fields bring the rest, so the
    // fields are blamed with 431 and not the target.
    return {
        {"OtherPath", "POST /service/xmlrpc HTTP/1.0\r\nContent-Length: 0\r\n\r\n", http::status::not_found},
        {"RootPath", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", http::status::not_found},
        {"Get", "GET /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\n\r\n", http::status::method_not_allowed},
        {"Put", "PUT /service/xmlrpc/ HTTP/1.0\r\nContent-Length: 0\r\n\r\n", http::status::method_not_allowed},
        {"EightThousandAttributes",
            ClientRequest(ManyAttributes(8000) + "<methodName>fetchAddressByPostcode</methodName></methodCall>"),
            http::status::payload_too_large},
        {"DeclaredTooLarge", "POST /service/xmlrpc/ HTTP/1.0\r\nContent-Length: 65537\r\n\r\n",
            http::status::payload_too_large},
        {"ChunkedTooLarge",
            "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10001\r\n"
                + std::string(65537, 'x') + "\r\n0\r\n\r\n",
            http::status::payload_too_large},
        {"NotHttp", "HELLO\r\n\r\n", http::status::bad_request},
        {"BadContentLength", "POST /service/xmlrpc/ HTTP/1.0\r\nContent-Length: x\r\n\r\n", http::status::bad_request},
        {"HeadTooLarge",
            "POST /service/xmlrpc/ HTTP/1.0\r\nX: " + std::string(HttpServer::MaxHeadSize, 'x') + "\r\n\r\n",
            http::status::request_header_fields_too_large},
        {"TargetTooLong", "GET /" + std::string(9 * 1024, 'x') + " HTTP/1.1\r\nHost: x\r\n\r\n",
            http::status::uri_too_long},
        {"TargetFillingTheHead", "GET /" + std::string(HttpServer::MaxHeadSize, 'x'), http::status::uri_too_long},
        {"FieldsPastTheBoundAfterALongTarget",
            "GET /" + std::string(HttpServer::MaxHeadSize / 2, 'x')
                + " HTTP/1.1\r\nHost: x\r\nX: " + std::string(HttpServer::MaxHeadSize / 2, 'x') + "\r\n\r\n",
            http::status::request_header_fields_too_large},
    };
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HttpServiceRefusalTest, testing::ValuesIn(NotCallsToTheEndpoint()), test_support::RowName);

// Adds the version of the reply to the status, in Beast's form: 10 for HTTP/1.0 and 11 for
// HTTP/1.1.
struct StrictCase {
    const char* name;
    std::string request;
    http::status status;
    unsigned replyVersion;
};

class HttpServiceStrictTest : public HttpServiceTable<StrictCase> {};

TEST_P(HttpServiceStrictTest, ReadsTheHeadAsHttp11IsStrict)
{
    const auto reply = Exchange(GetParam().request);
    EXPECT_EQ(reply.result(), GetParam().status);
    EXPECT_EQ(reply.version(), GetParam().replyVersion);
    EXPECT_TRUE(DatedNow(reply));
}

// A call in HTTP/1.1 with those head lines after its request line.
std::string Http11Call(std::string_view version, std::string_view fields)
{
    // The version is the caller's choice, so this also builds calls in HTTP/1.0, 1.2 or 2.0. The
    // fields must bring their own line ends, and an empty text adds no line. The length and the
    // close come after them, so the request is complete whatever the row adds.
    const std::string call = LookupCall("1010047");
    return "POST /service/xmlrpc/ " + std::string(version) + "\r\n" + std::string(fields)
        + "Content-Length: " + std::to_string(call.size()) + "\r\nConnection: close\r\n\r\n" + call;
}

std::vector<StrictCase> StrictHeads()
{
    // A later minor version such as 1.2 or 1.9 is handled as HTTP/1.1 and answered as 11, while
    // 2.0 is refused with 505. From 1.1 on there must be exactly one Host. HTTP/1.0 may leave it
    // out, but two of them, even equal, or an empty one are refused there too. A full URL as the
    // target does not make up for an empty Host. Empty lines before the request line are skipped,
    // also one that is a bare line feed.
    return {
        {"EmptyLinesBeforeTheRequestLine", "\r\n\n\r\n" + ClientRequest(LookupCall("1010047")), http::status::ok, 10},
        {"Http11WithHost", Http11Call("HTTP/1.1", "Host: x\r\n"), http::status::ok, 11},
        {"Http11WithoutHost", Http11Call("HTTP/1.1", ""), http::status::bad_request, 11},
        {"Http11WithTwoHosts", Http11Call("HTTP/1.1", "Host: x\r\nHost: y\r\n"), http::status::bad_request, 11},
        {"Http10WithTwoHosts", Http11Call("HTTP/1.0", "Host: x\r\nHost: x\r\n"), http::status::bad_request, 10},
        {"Http12", Http11Call("HTTP/1.2", "Host: x\r\n"), http::status::ok, 11},
        {"Http19", Http11Call("HTTP/1.9", "Host: x\r\n"), http::status::ok, 11},
        {"Http12WithoutHost", Http11Call("HTTP/1.2", ""), http::status::bad_request, 11},
        {"Http20", Http11Call("HTTP/2.0", "Host: x\r\n"), http::status::http_version_not_supported, 11},
        {"HostWithPort", Http11Call("HTTP/1.1", "Host: x:8080\r\n"), http::status::ok, 11},
        {"Ipv6Host", Http11Call("HTTP/1.1", "Host: [::1]:80\r\n"), http::status::ok, 11},
        {"HostWithASpace", Http11Call("HTTP/1.1", "Host: a b\r\n"), http::status::bad_request, 11},
        {"HostWithAPathAndUser", Http11Call("HTTP/1.1", "Host: a/b@c\r\n"), http::status::bad_request, 11},
        {"HostWithUser", Http11Call("HTTP/1.1", "Host: u@h\r\n"), http::status::bad_request, 11},
        {"HostWithALetterInItsPort", Http11Call("HTTP/1.1", "Host: h:8o\r\n"), http::status::bad_request, 11},
        {"EmptyHost", Http11Call("HTTP/1.1", "Host:\r\n"), http::status::bad_request, 11},
        {"EmptyHostOnHttp10", Http11Call("HTTP/1.0", "Host: \r\n"), http::status::bad_request, 10},
        {"EmptyHostBesideAnAbsoluteTarget",
            "POST http://localhost/service/xmlrpc/ HTTP/1.1\r\nHost:\r\nContent-Length: 0\r\n\r\n",
            http::status::bad_request, 11},
    };
}

INSTANTIATE_TEST_SUITE_P(Heads, HttpServiceStrictTest, testing::ValuesIn(StrictHeads()), test_support::RowName);

// How long a client beside an attack waits for a reply before it gives up.
constexpr std::chrono::seconds ReplyBound{5};

// The pieces are written one after another with a short pause, so a row can place the break at the
// byte where a check might be fooled.
struct HostileCase {
    const char* name;
    std::vector<std::string> pieces;
};

class HttpServiceHostileHeadTest : public HttpServiceTable<HostileCase> {};

// A request line that ends in a bare line feed, followed by a line that looks like the end of a
// request line, must not be read again and again: each such connection gets 400 and is closed, and
// the clients beside them are answered throughout.
TEST_P(HttpServiceHostileHeadTest, RefusesTheHeadAndGoesOnAnswering)
{
    std::atomic<int> answered = 0;
    // Declared after the counter it refers to. A jthread joins when it is destroyed, so even if an
    // assertion below ends the test early, the thread is finished before the counter goes.
    std::jthread goodClients([this, &answered] {
        for (int i = 0; i < 30; ++i) {
            try {
                ServiceConnection connection(server_.Port(), ReplyBound);
                connection.Send(ClientRequest(LookupCall("1010047")));
                // Adds 1 for a right answer and 0 for a wrong one. A connection that fails or
                // times out throws and adds nothing, so any of these leaves the total below 30.
                answered += ReadArrayOfStructs(connection.Read().body()) == std::vector<Struct>{Uchikanda};
            } catch (const boost::system::system_error&) {
            }
        }
    });
    // Two for each of the server's loops.
    for (int i = 0; i < 8; ++i) {
        // Waits no longer than ReplyBound for a reply, so a loop that is stuck on the request line
        // shows up as a failure and does not hang the test.
        ServiceConnection hostile(server_.Port(), ReplyBound);
        for (const auto& piece : GetParam().pieces) {
            hostile.Send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Kept apart from the reading so that an exception leaves it empty, and the assertion can
        // then say which connection got no reply.
        std::optional<http::response<http::string_body>> reply;
        try {
            reply = hostile.Read();
        } catch (const boost::system::system_error&) {
        }
        ASSERT_TRUE(reply) << "no reply to connection " << i;
        EXPECT_EQ(reply->result(), http::status::bad_request) << i;
        EXPECT_EQ(reply->body(), "Bad Request\n") << i;
        EXPECT_TRUE(hostile.ClosedByServer()) << i;
    }
    // The count is final only after the thread has ended, so it must be joined before the
    // comparison.
    goodClients.join();
    EXPECT_EQ(answered, 30);
}

// In the split row the first piece stops right after "HTTP/1.2", so the stray line feed is seen
// only with the second piece. The row called unended has no line end after its second version, and
// it must still be refused rather than waited on.
INSTANTIATE_TEST_SUITE_P(Heads, HttpServiceHostileHeadTest,
    testing::Values(HostileCase{"BareLineFeedThenVersion", {"GET / HTTP/1.1\nX: HTTP/1.1\r\n"}},
        HostileCase{"BareLineFeedThenVersionUnended", {"GET / HTTP/1.1\nX: HTTP/1.1"}},
        HostileCase{"LaterMinorVersionThenBareLineFeed", {"GET / HTTP/1.2\nX: HTTP/1.2\r\n\r\n"}},
        HostileCase{"LaterMinorVersionSplitBeforeTheLineFeed", {"GET / HTTP/1.2", "\nX: HTTP/1.9\r\n\r\n"}},
        HostileCase{"LaterMinorVersionThenBareCarriageReturn", {"GET / HTTP/1.3\rX: HTTP/1.3\r\n\r\n"}},
        HostileCase{"TwoDigitMinorVersion", {"GET / HTTP/1.12\r\nHost: x\r\n\r\n"}},
        HostileCase{"BareLineFeedInACall", {"POST /service/xmlrpc/ HTTP/1.1\nHost: x\r\nContent-Length: 0\r\n\r\n"}}),
    test_support::RowName);

// A client may end a request with an extra CRLF, even one whose carriage return and line feed
// arrive apart; the next request on the connection is read past it.
TEST_F(HttpServiceTest, ReadsPastAStrayLineEndBetweenKeptAliveRequests)
{
    const std::string request = ClientRequest(LookupCall("1010047"));
    ServiceConnection connection(server_.Port());
    // The extra line end goes out in the same write as the request, so it may already lie in the
    // server's buffer when the first answer is sent.
    connection.Send(request + "\r\n");
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
    // Now a lone carriage return arrives and the line feed follows with the next request. The
    // pause makes it likely that the two are read apart, so the server must hold on to the half it
    // has.
    connection.Send("\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    connection.Send("\n" + request);
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
}

// A request may come a few bytes at a time, the first of them with the connection or after it,
// the head split anywhere: it is read on until it is whole, on a new connection and on one kept
// alive. A head that outgrows its bound as it comes is refused all the same.
TEST_F(HttpServiceTest, ReadsARequestThatComesInPieces)
{
    const std::string request = ClientRequest(LookupCall("1010047"));
    ServiceConnection connection(server_.Port());
    const std::size_t headEnd = request.find("\r\n\r\n");
    for (int round = 0; round < 2; ++round) {
        std::size_t sent = 0;
        // These are end positions, not lengths. The pieces are the first 2 bytes, the next 18,
        // then up to three of the four bytes that end the head, and last the final line feed with
        // the body. A server that looked for the end of the head in the newest piece alone would
        // miss it.
        for (const std::size_t end : {std::size_t{2}, std::size_t{20}, headEnd + 3, request.size()}) {
            connection.Send(std::string_view(request).substr(sent, end - sent));
            sent = end;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda}) << "round " << round;
    }
    ServiceConnection oversized(server_.Port());
    oversized.Send("POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\n");
    for (int piece = 0; piece < 3; ++piece) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Each filler is half the bound, so two of them with the lines around them are already too
        // much, though no single piece is. The count has to run over all that has come so far.
        oversized.Send("X-Filler: " + std::string(HttpServer::MaxHeadSize / 2, 'x') + "\r\n");
    }
    EXPECT_EQ(oversized.Read().result(), http::status::request_header_fields_too_large);
    EXPECT_TRUE(oversized.ClosedByServer());
}

// A body that makes no progress is dropped once MaxBodySilence has passed since its last read, long
// before the request's own deadline; one whose bytes go on coming, however slowly, is read on past
// MaxBodySilence and answered.
TEST_F(HttpServiceTest, DropsABodyThatMakesNoProgress)
{
    const std::string request = ClientRequest(LookupCall("1010047"));
    const std::size_t bodyStart = request.find("\r\n\r\n") + 4;
    // Runs beside the stalled connection so that both waits overlap and the test takes less time.
    // The future of std::async waits for its thread when it is destroyed, so the request it refers
    // to stays alive long enough.
    auto trickled = std::async(std::launch::async, [&] {
        ServiceConnection connection(server_.Port());
        connection.Send(std::string_view(request).substr(0, bodyStart + 1));
        for (std::size_t at = bodyStart + 1; at < bodyStart + 4; ++at) {
            // Three pauses of two fifths add up to six fifths of MaxBodySilence. The body as a
            // whole takes longer than the limit while each gap stays well below it, so the answer
            // comes only if the wait starts anew with each read.
            std::this_thread::sleep_for(HttpServer::MaxBodySilence * 2 / 5);
            connection.Send(std::string_view(request).substr(at, 1));
        }
        connection.Send(std::string_view(request).substr(bodyStart + 4));
        return ReadArrayOfStructs(connection.Read().body());
    });
    ServiceConnection stalled(server_.Port());
    // Sends the head and a single byte of the body, then nothing more. The byte shows that the
    // body has begun, so it is the silence within a body that ends the connection.
    stalled.Send(std::string_view(request).substr(0, bodyStart + 1));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(stalled.ClosedByServer());
    const auto waited = std::chrono::steady_clock::now() - sent;
    // The clock is read after the write, when the server may already have started its own wait, so
    // the measured time can come out slightly short. The 100 ms allow for that; the upper bound of
    // two seconds more leaves room for a slow machine.
    EXPECT_GE(waited, HttpServer::MaxBodySilence - std::chrono::milliseconds(100));
    EXPECT_LT(waited, HttpServer::MaxBodySilence + std::chrono::seconds(2));
    EXPECT_EQ(trickled.get(), std::vector<Struct>{Uchikanda});
}

// A chunked request of one chunk holding `body`, with what the chunk-size line and the trailer add.
std::string Chunked(std::string_view body, std::string_view extension, std::string_view trailer)
{
    // The size of the chunk is written in hexadecimal, so a body of 26 bytes is announced as "1a".
    // An extension must bring its own semicolon and a trailer its own line ends. With both empty,
    // the text ends in the last chunk "0" and one empty line.
    std::ostringstream request;
    request << "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
            << std::hex << body.size() << extension << "\r\n"
            << body << "\r\n0\r\n"
            << trailer << "\r\n";
    return request.str();
}

// The status belongs to the first request; the second is the same lookup in each row. The text in
// between is what the server has to skip.
struct PipelinedCase {
    const char* name;
    std::string first;
    http::status status;
    std::string between;
};

class HttpServicePipelinedTest : public HttpServiceTable<PipelinedCase> {};

// Two requests written at once, with empty lines between them: both are answered, in order.
TEST_P(HttpServicePipelinedTest, AnswersBothRequestsPastTheEmptyLines)
{
    ServiceConnection connection(server_.Port(), ReplyBound);
    // One write carries both requests, so the second may be read along with the first. A server
    // that dropped what is left in its buffer after an answer would never answer the second.
    connection.Send(GetParam().first + GetParam().between + ClientRequest(LookupCall("1010047")));
    EXPECT_EQ(connection.Read().result(), GetParam().status);
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
}

std::vector<PipelinedCase> PipelinedRequests()
{
    const std::string call = LookupCall("1010047");
    const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    // The first requests differ in how their end is found: by a length, by the last chunk, or by
    // the end of the head where there is no body. The 404 rows also show that such a refusal does
    // not cost the connection.
    return {
        {"CallsOfTheClient", ClientRequest(call), http::status::ok, "\r\n"},
        {"Http11Call",
            "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(call.size()) + "\r\n\r\n"
                + call,
            http::status::ok, "\r\n"},
        {"ChunkedCall", Chunked(call, "", ""), http::status::ok, "\r\n"},
        {"GetWithoutABody", get, http::status::not_found, "\r\n"},
        {"TwoEmptyLines", get, http::status::not_found, "\r\n\r\n"},
        {"BareLineFeed", get, http::status::not_found, "\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HttpServicePipelinedTest, testing::ValuesIn(PipelinedRequests()), test_support::RowName);

class HttpServiceFramingTest : public HttpServiceTable<StatusCase> {};

// The framing cannot be trusted, or costs more than a head may, so what follows must not be read
// as a request.
TEST_P(HttpServiceFramingTest, RefusesFaultyOrOversizedFramingAndCloses)
{
    ServiceConnection connection(server_.Port());
    connection.Send(GetParam().request);
    const auto reply = connection.Read();
    EXPECT_EQ(reply.result(), GetParam().status);
    EXPECT_TRUE(DatedNow(reply));
    // Closing is the point of this suite. Where the length of a body is in doubt, the bytes after
    // it might be body or a new request, so the connection must not be used further.
    EXPECT_TRUE(connection.ClosedByServer());
}

// What a refused peer still sends is dropped for a short while only: one that never stops is cut
// off, and finds its connection reset, long before the idle time-out.
TEST_F(HttpServiceTest, CutsOffARefusedPeerThatKeepsSending)
{
    ServiceConnection connection(server_.Port());
    connection.Send("POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n");
    EXPECT_EQ(connection.Read().result(), http::status::not_implemented);
    EXPECT_TRUE(connection.ClosedByServer());
    // Sending goes on for at most six seconds, one byte about every 50 ms. The test passes when a
    // write fails within that time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    bool cutOff = false;
    while (!cutOff && std::chrono::steady_clock::now() < giveUp) {
        try {
            // A write to a peer that has gone can still succeed, because the reset comes back only
            // afterwards. That is why it takes a loop, and why the failure is caught as an
            // exception and counted as the success.
            connection.Send("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } catch (const boost::system::system_error&) {
            cutOff = true;
        }
    }
    EXPECT_TRUE(cutOff);
}

std::vector<StatusCase> FaultyFramings()
{
    const std::string call = LookupCall("1010047");
    // Puts a complete, valid call after the head. If the server passed over the coding and took
    // the body as empty, it would read that call as a second request, which the check for a closed
    // connection rules out.
    const auto coded = [&](const char* coding) {
        return std::string("POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: ") + coding + "\r\n\r\n"
            + ClientRequest(call);
    };
    std::string http10 = Chunked(call, "", "");
    // Changes the first match, which is the one in the request line. Both versions have eight
    // characters, so the rest of the request stays as it is.
    http10.replace(http10.find("HTTP/1.1"), 8, "HTTP/1.0");
    // The fields must end in their own line end; the one added here is the empty line that closes
    // the head.
    const auto head = [&](const std::string& fields, const std::string& body) {
        return "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n" + body;
    };
    std::string gzip10 = coded("gzip");
    gzip10.replace(gzip10.find("HTTP/1.1"), 8, "HTTP/1.0");
    // An unknown coding is 501, while contradictory or doubled framing is 400, and in HTTP/1.0
    // even gzip is 400. Twenty f digits are 80 bits and fit no 64-bit size, so that is 400;
    // sixteen do fit and are merely too large, so that is 413. The field with a null character is
    // given its length, 27 bytes, because the literal would otherwise stop at the null. Oversized
    // chunk extensions and trailers get 431, as an oversized head does.
    return {
        {"Gzip", coded("gzip"), http::status::not_implemented},
        {"GzipUnderChunked", coded("gzip, chunked"), http::status::not_implemented},
        {"GzipOverChunked", coded("chunked, gzip"), http::status::not_implemented},
        {"Identity", coded("identity"), http::status::not_implemented},
        {"XChunked", coded("xchunked"), http::status::not_implemented},
        {"ChunkedTwice", coded("chunked, chunked"), http::status::bad_request},
        {"NoCoding", coded(""), http::status::bad_request},
        {"ChunkedInHttp10", http10, http::status::bad_request},
        {"GzipInHttp10", gzip10, http::status::bad_request},
        {"LengthAndChunked", head("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"),
            http::status::bad_request},
        {"LengthAndGzip", head("Content-Length: 5\r\nTransfer-Encoding: gzip\r\n", "0\r\n\r\n"),
            http::status::bad_request},
        {"TwoLengths", head("Content-Length: 3\r\nContent-Length: 4\r\n", "abcd"), http::status::bad_request},
        {"TwoCodingFields", head("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"),
            http::status::bad_request},
        {"HugeChunkSize", head("Transfer-Encoding: chunked\r\n", "ffffffffffffffffffff\r\nx\r\n0\r\n\r\n"),
            http::status::bad_request},
        {"ChunkSizePastTheBodyBound", head("Transfer-Encoding: chunked\r\n", "ffffffffffffffff\r\nx\r\n0\r\n\r\n"),
            http::status::payload_too_large},
        {"SpaceBeforeTheColon", "POST /service/xmlrpc/ HTTP/1.1\r\nHost : x\r\nContent-Length: 0\r\n\r\n",
            http::status::bad_request},
        {"NulInAField", head(std::string("X: a\0b\r\nContent-Length: 0\r\n", 27), ""), http::status::bad_request},
        {"BareCarriageReturnInAField", head("X: a\rb\r\nContent-Length: 0\r\n", ""), http::status::bad_request},
        {"LongChunkExtension", Chunked(call, ";e=" + std::string(HttpServer::MaxHeadSize, 'x'), ""),
            http::status::request_header_fields_too_large},
        {"ManyChunkExtensions", Chunked(call, Repeated(";e", 5000), ""), http::status::request_header_fields_too_large},
        {"TrailerLargerThanAHead", Chunked(call, "", Repeated("T: tttttttttttttttttttttttttttttttttttttttt\r\n", 1400)),
            http::status::request_header_fields_too_large},
        {"TrailerFieldOver64KiB", Chunked(call, "", "T: " + std::string(70000, 't') + "\r\n"),
            http::status::request_header_fields_too_large},
    };
}

INSTANTIATE_TEST_SUITE_P(Requests, HttpServiceFramingTest, testing::ValuesIn(FaultyFramings()), test_support::RowName);

// Within the bounds, chunk extensions and a trailer are read past.
TEST_F(HttpServiceTest, ReadsAChunkedCallWithExtensionsAndATrailer)
{
    ServiceConnection connection(server_.Port());
    // The counterpart of the rows with long extensions and trailers: small ones must be skipped
    // without becoming part of the body, or the call would no longer parse.
    connection.Send(Chunked(LookupCall("1010047"), ";a=1;b=\"two\"", "T: t\r\n"));
    EXPECT_EQ(ReadArrayOfStructs(connection.Read().body()), std::vector<Struct>{Uchikanda});
}

// A chunked body may come in pieces too, split anywhere: within a chunk-size line, its data, or the
// last chunk and the empty line that ends the body, also when the last chunk is the only one.
TEST_F(HttpServiceTest, ReadsAChunkedCallThatComesInPieces)
{
    const std::string call = Chunked(LookupCall("1010047"), "", "");
    const std::string empty
        = "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n";
    const std::size_t bodyStart = call.find("\r\n\r\n") + 4;
    // The number is how many bytes go out first. One byte past the head is inside the chunk size,
    // and ten are in the data. Four before the end falls right after the last chunk's 0, three
    // before the end between the carriage return and line feed after it, and one before the end
    // just ahead of the final line feed.
    const std::vector<std::pair<std::string, std::size_t>> pieces{{call, bodyStart + 1}, {call, bodyStart + 10},
        {call, call.size() - 4}, {call, call.size() - 1}, {empty, empty.size() - 1}, {empty, empty.size() - 3}};
    for (const auto& [request, split] : pieces) {
        ServiceConnection connection(server_.Port());
        connection.Send(std::string_view(request).substr(0, split));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        connection.Send(std::string_view(request).substr(split));
        const auto reply = connection.Read();
        EXPECT_EQ(reply.result(), http::status::ok) << split;
        if (&request == &call) {
            EXPECT_EQ(ReadArrayOfStructs(reply.body()), std::vector<Struct>{Uchikanda}) << split;
        }
    }
}

TEST_F(HttpServiceTest, ServesManyClientsAtOnce)
{
    std::vector<std::jthread> clients;
    // Each client writes to a list of its own, so no lock is needed. The outer vector has its full
    // size before the first thread starts, so the references that the threads hold stay valid.
    std::vector<std::vector<std::string>> towns(8);
    for (auto& seen : towns) {
        clients.emplace_back([this, &seen] {
            ServiceConnection connection(server_.Port());
            for (int i = 0; i < 25; ++i) {
                connection.Send(ClientRequest(LookupCall(i % 2 ? "1010047" : "4980000")));
                const auto addresses = ReadArrayOfStructs(connection.Read().body()).value_or(std::vector<Struct>{});
                // Takes the member at position 2, the prefecture, of the last address. For 4980000
                // that is the second of two, 三重県. An empty answer is noted as an empty text, which
                // matches neither expected name.
                seen.push_back(addresses.empty() ? "" : addresses.back().at(2).text);
            }
        });
    }
    // Destroying the threads joins them, so all of the lists are complete before they are read
    // below.
    clients.clear();
    for (const auto& seen : towns)
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], i % 2 ? "東京都" : "三重県");
}

TEST(HttpServerTest, AnswersAHandlerFailureWith500AndGoesOn)
{
    // Declared outside the inner block because it is read after the server and the log are gone,
    // when nothing can write to it any more.
    std::ostringstream logged;
    {
        service::EventLog log(logged);
        const HttpServer server(
            {boost::asio::ip::make_address("127.0.0.1"), 0}, 2,
            [] {
                return service::RequestHandler{
                    [](const http::request<http::string_body>&) -> http::response<http::string_body> {
                        throw std::runtime_error("out of luck");
                    },
                    1024};
            },
            log);
        // Three requests on two loops: a loop that ended with its first exception would leave at
        // least one of them without an answer.
        for (int i = 0; i < 3; ++i) {
            ServiceConnection connection(server.Port());
            connection.Send(ClientRequest(LookupCall("1010047")));
            const auto reply = connection.Read();
            EXPECT_EQ(reply.result(), http::status::internal_server_error);
            EXPECT_TRUE(DatedNow(reply));
        }
    }
    // The text is compared in full, so three equal failures must leave a single line in the log.
    EXPECT_EQ(logged.str(), "<4>handler-failure: out of luck\n");
}

// The bound on a body is the handler's: a body of that size reaches it, one byte more gets 413
// from its declared length and never reaches it.
TEST(HttpServerTest, RefusesABodyPastItsHandlersMaxBodySize)
{
    std::ostringstream logged;
    service::EventLog log(logged);
    std::atomic<int> answered = 0;
    // The handler counts its calls and does nothing else, so the count tells which bodies got
    // through. Its bound of 16 bytes is part of what the factory returns, beside the function.
    const HttpServer server(
        {boost::asio::ip::make_address("127.0.0.1"), 0}, 1,
        [&answered] {
            return service::RequestHandler{[&answered](const http::request<http::string_body>& request) {
                                               ++answered;
                                               return service::PlainReply(http::status::ok, request.version(), "");
                                           },
                16};
        },
        log);
    ServiceConnection fits(server.Port());
    fits.Send(ClientRequest(std::string(16, 'x')));
    EXPECT_EQ(fits.Read().result(), http::status::ok);
    ServiceConnection past(server.Port());
    past.Send(ClientRequest(std::string(17, 'x')));
    EXPECT_EQ(past.Read().result(), http::status::payload_too_large);
    // Two requests came and one was counted, so the refusal of the 17 bytes was made without
    // calling the handler.
    EXPECT_EQ(answered, 1);
}

// Every loop accepts: while one loop is held up by a slow answer, new connections are still taken
// and answered by the others.
TEST(HttpServerTest, TakesNewConnectionsWhileALoopIsBusy)
{
    std::ostringstream logged;
    service::EventLog log(logged);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first = true;
    const HttpServer server(
        {boost::asio::ip::make_address("127.0.0.1"), 0}, 2,
        [&] {
            return service::RequestHandler{[&](const http::request<http::string_body>& request) {
                                               // exchange gives back the old value, so exactly one
                                               // request sees true and waits, however many arrive
                                               // together. The later ones are answered at once.
                                               if (first.exchange(false))
                                                   released.wait();
                                               return service::PlainReply(http::status::ok, request.version(), "");
                                           },
                1024};
        },
        log);
    ServiceConnection slow(server.Port());
    slow.Send(ClientRequest("x"));
    // Waits until the slow request is inside the handler. Without this the other clients might
    // come first, one of them would take the waiting role, and the test would prove nothing about
    // a busy loop.
    while (first)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto others = std::async(std::launch::async, [&] {
        for (int i = 0; i < 4; ++i) {
            // A new connection each time, since the question is whether connections are accepted
            // and not whether an open one is served.
            ServiceConnection connection(server.Port());
            connection.Send(ClientRequest("x"));
            if (connection.Read().result() != http::status::ok)
                return false;
        }
        return true;
    });
    const auto waited = others.wait_for(std::chrono::seconds(5));
    // Must come before the assertion. If that ended the test with the handler still waiting, the
    // held loop could never finish and the clean-up would hang.
    release.set_value();
    ASSERT_EQ(waited, std::future_status::ready) << "no connection taken while one loop is busy";
    EXPECT_TRUE(others.get());
    // The held request is not lost: once released, it gets its own answer on the connection that
    // was open all the time.
    EXPECT_EQ(slow.Read().result(), http::status::ok);
}

// A code's reply is written once and kept; past the kept ones it is written again, the same bytes.
TEST_F(HttpServiceTest, AnswersACodeTheSameWhetherItsReplyIsKeptOrNot)
{
    // Calls the service directly, without the server, so that one object answers all the calls and
    // its kept replies are known to be in play.
    service::LookupService lookup(table_, log_);
    const std::string call = LookupCall("1010047");
    const std::string first = lookup.Answer(call);
    EXPECT_EQ(ReadArrayOfStructs(first), std::vector<Struct>{Uchikanda});
    EXPECT_EQ(lookup.Answer(call), first);
    // The loop runs once more than the number of replies kept, with a different code each time:
    // 9000000, 9000001 and so on. With the first call that makes two more codes than can be kept.
    // The table must hold none of these codes, since each is expected to give an empty list.
    for (std::size_t i = 0; i <= service::LookupService::MaxCachedReplies; ++i) {
        const std::string absent = lookup.Answer(LookupCall(std::to_string(9000000 + i)));
        ASSERT_EQ(ReadArrayOfStructs(absent), std::vector<Struct>{}) << i;
    }
    EXPECT_EQ(lookup.Answer(call), first);
    // A new service has kept nothing yet, so it has to write this reply itself, and the bytes must
    // still be the same.
    EXPECT_EQ(service::LookupService(table_, log_).Answer(call), first);
}

}  // namespace
