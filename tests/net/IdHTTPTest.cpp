#include "IdHTTP.h"

#include <gtest/gtest.h>

#include <ostream>

#include "HttpError.h"
#include "ScriptedReplies.h"
#include "ScriptedServer.h"
#include "NamedRow.h"

using namespace std::chrono_literals;

namespace {

std::string Head(const ScriptedServer& server, std::size_t length, std::string_view cookieLines = {})
{
    return "POST /service/xmlrpc/ HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: " + std::to_string(length)
        + "\r\nHost: 127.0.0.1:" + std::to_string(server.Port())
        + "\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\nUser-Agent: Mozilla/3.0 (compatible; Indy "
          "Library)\r\n"
        + std::string(cookieLines) + "\r\n";
}

ScriptedReply WithHeader(ScriptedReply reply, std::string_view line)
{
    reply.bytes.insert(reply.bytes.find("\r\n") + 2, line);
    return reply;
}

TMemoryStream Stream(std::string_view bytes)
{
    TMemoryStream stream;
    stream.Write(bytes);
    return stream;
}

// Posts body to url; true when Post returned, false when it threw EHttpError.
bool Send(TIdHTTP& client, const std::string& url, std::string_view body, TMemoryStream& response)
{
    TMemoryStream source = Stream(body);
    try {
        client.Post(rtl::FromUtf8(url), source, response);
        return true;
    } catch (const EHttpError&) {
        return false;
    }
}

struct RequestCase {
    const char* name;
    std::string file;
};

using test_support::PrintTo;

class RequestBytes : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestBytes, GoOutAsHeadThenTheFileUnchanged)
{
    ScriptedServer server({replies::Ok(replies::Xml)});
    TIdHTTP client;
    TMemoryStream response;
    ASSERT_TRUE(Send(client, server.Url(), GetParam().file, response));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], Head(server, GetParam().file.size()) + GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Files, RequestBytes,
    testing::Values(
        RequestCase{"XmlFile", "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>x</methodName></methodCall>"},
        RequestCase{"EmptyFile", ""}, RequestCase{"NotXml", std::string("\xEF\xBB\xBFplain \x00\xFF text\n", 17)}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplyCase {
    const char* name;
    ScriptedReply reply;
    bool succeeds;
    std::string body;  // what the response buffer receives after what it held
    std::chrono::milliseconds exchange = 20s;
};

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, DecideTheOutcomeAndWhatTheResponseGets)
{
    ScriptedServer server({GetParam().reply});
    TIdHTTP client;
    client.ConnectTimeout = 5s;
    client.ReadTimeout = 500ms;
    client.ExchangeTimeout = GetParam().exchange;
    TMemoryStream response = Stream("held|");
    EXPECT_EQ(Send(client, server.Url(), "<methodCall/>", response), GetParam().succeeds);
    const std::string expected = "held|" + GetParam().body;
    EXPECT_TRUE(response.Bytes() == expected) << response.Size() << " bytes, " << expected.size() << " expected";
    EXPECT_EQ(server.Requests().size(), 1u);
}

const std::string Compressed("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01\x00", 12);
const std::string Large(9 << 20, 'x');  // above the parser's own default body limit

INSTANTIATE_TEST_SUITE_P(Table, Replies,
    testing::Values(ReplyCase{"OkXml", replies::Ok(replies::Xml), true, std::string(replies::Xml)},
        ReplyCase{"ChunkedWithTrailer", replies::OkChunkedWithTrailer(), true, "<a>chunked</a>"},
        ReplyCase{"NoLengthUntilClose", replies::OkUntilClose(), true, "<a>until the end</a>\r\n"},
        ReplyCase{"ZeroLength", replies::OkZeroLength(), true, ""},
        ReplyCase{"CompressedBodyKeptAsSent", replies::Ok(Compressed, "Content-Encoding: gzip\r\n"), true, Compressed},
        ReplyCase{"LargeBody", replies::Ok(Large), true, Large},
        ReplyCase{"ContinueThenOk", replies::ContinueThenOk(), true, std::string(replies::Xml)},
        ReplyCase{"NoContent", replies::NoContent(), true, ""},
        ReplyCase{"CreatedWithLocation", replies::CreatedWithLocation(), true, std::string(replies::Xml)},
        ReplyCase{"OkWithLocation", replies::OkWithLocation(), false, ""},
        ReplyCase{"Found", replies::Found(), false, ""}, ReplyCase{"NotModified", replies::NotModified(), false, ""},
        ReplyCase{"Unauthorized", replies::Unauthorized(), false, ""},
        ReplyCase{"ServerErrorXml", replies::ServerErrorXml(), false, ""},
        ReplyCase{"GarbageStatusLine", replies::GarbageStatusLine(), false, ""},
        ReplyCase{"ResetBeforeStatusLine", replies::ResetBeforeStatusLine(), false, ""},
        ReplyCase{"SilentServer", replies::Silent(), false, ""},
        ReplyCase{"EndlessContinue", replies::EndlessContinue(), false, ""},
        ReplyCase{"TrickleOutlastsTheExchange", replies::Trickle(), false, "", 600ms},
        ReplyCase{"HugeHeader", replies::HugeHeader(), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Connections, EverySendOpensItsOwnAfterClosingTheKeptOne)
{
    ScriptedServer server({replies::Ok(replies::Xml, "Connection: Keep-Alive\r\n", ScriptedReply::Then::KeepOpen)});
    TIdHTTP client;
    TMemoryStream response;
    ASSERT_TRUE(Send(client, server.Url(), "<a/>", response));
    ASSERT_TRUE(Send(client, server.Url(), "<a/>", response));
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.EarlierClosedAtAccept(), (std::vector<bool>{true, true}));
}

TEST(Connections, NoServerIsAFailure)
{
    unsigned short port;
    {
        ScriptedServer gone({replies::Ok(replies::Xml)});
        port = gone.Port();
    }
    TIdHTTP client;
    TMemoryStream response;
    EXPECT_FALSE(Send(client, "http://127.0.0.1:" + std::to_string(port) + "/service/xmlrpc/", "<a/>", response));
}

struct CookieCase {
    const char* name;
    ScriptedReply setting;  // the reply to the first send
    std::string firstPath;
    std::string secondPath;
    std::string cookieLines;  // expected in the second request's head, after "User-Agent"
};

class Cookies : public testing::TestWithParam<CookieCase> {};

TEST_P(Cookies, SetByOneReplyGoBackWhereTheyApply)
{
    ScriptedServer server({GetParam().setting, replies::Ok(replies::Xml)});
    TIdHTTP client;
    TMemoryStream response;
    Send(client, server.Url(GetParam().firstPath), "<a/>", response);
    ASSERT_TRUE(Send(client, server.Url(GetParam().secondPath), "<a/>", response));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
    const std::string tail
        = "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" + GetParam().cookieLines + "\r\n<a/>";
    EXPECT_TRUE(requests[1].ends_with(tail)) << requests[1];
}

INSTANTIATE_TEST_SUITE_P(Table, Cookies,
    testing::Values(CookieCase{"SetCookie", replies::Ok(replies::Xml, "Set-Cookie: session=abc\r\n"),
                        "/service/xmlrpc/", "/service/xmlrpc/", "Cookie: session=abc\r\nCookie2: $Version=\"1\"\r\n"},
        CookieCase{"SetByFailedReply", WithHeader(replies::ServerErrorXml(), "Set-Cookie: s=1\r\n"), "/service/xmlrpc/",
            "/service/xmlrpc/", "Cookie: s=1\r\nCookie2: $Version=\"1\"\r\n"},
        CookieCase{"SetCookie2WithPath",
            replies::Ok(replies::Xml, "Set-Cookie2: id=\"7\"; Version=\"1\"; Path=\"/service\"\r\n"),
            "/service/xmlrpc/", "/service/xmlrpc/", "Cookie: $Version=\"1\"; id=\"7\"; $Path=\"/service\"\r\n"},
        CookieCase{"OtherDomain", replies::Ok(replies::Xml, "Set-Cookie: d=1; Domain=.example.com\r\n"),
            "/service/xmlrpc/", "/service/xmlrpc/", ""},
        CookieCase{"OtherPath", replies::Ok(replies::Xml, "Set-Cookie: p=1\r\n"), "/a/b/", "/c/", ""},
        CookieCase{"BelowItsPath", replies::Ok(replies::Xml, "Set-Cookie: p=1\r\n"), "/a/b/", "/a/b/c",
            "Cookie: p=1\r\nCookie2: $Version=\"1\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CookiesOfAClient, AreGoneForANewClient)
{
    ScriptedServer server({replies::Ok(replies::Xml, "Set-Cookie: session=abc\r\n")});
    TMemoryStream response;
    {
        TIdHTTP first;
        ASSERT_TRUE(Send(first, server.Url(), "", response));
    }
    TIdHTTP second;
    ASSERT_TRUE(Send(second, server.Url(), "", response));
    EXPECT_EQ(server.Requests().at(1), Head(server, 0));
}

}  // namespace
