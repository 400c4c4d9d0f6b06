#include "net/IdHTTP.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "net/HttpError.h"
#include "tests/net/RequestReading.h"
#include "tests/net/ScriptedReplies.h"
#include "tests/net/ScriptedServer.h"
#include "tests/support/Descriptor.h"
#include "tests/support/NamedRow.h"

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
    ScriptedServer server({replies::Ok(replies::XML)});
    TIdHTTP client;
    TMemoryStream response;
    ASSERT_TRUE(Send(client, server.Url(), GetParam().file, response));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], Head(server, GetParam().file.size()) + GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Files, RequestBytes,
    testing::Values(
        RequestCase{"XMLFile", "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>x</methodName></methodCall>"},
        RequestCase{"EmptyFile", ""}, RequestCase{"NotXML", std::string("\xEF\xBB\xBFplain \x00\xFF text\n", 17)}),
    test_support::RowName);

// What only a socket shows: a reply ended by the close, a reset, a peer that falls silent or
// trickles, each read over a real connection. How the bytes of a reply decide the outcome is
// read from memory in ReadReplyTest.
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

INSTANTIATE_TEST_SUITE_P(Table, Replies,
    testing::Values(ReplyCase{"OkXML", replies::Ok(replies::XML), true, std::string(replies::XML)},
        ReplyCase{"NoLengthUntilClose", replies::OkUntilClose(), true, "<a>until the end</a>\r\n"},
        ReplyCase{"ResetBeforeStatusLine", replies::ResetBeforeStatusLine(), false, ""},
        ReplyCase{"SilentServer", replies::Silent(), false, ""},
        ReplyCase{"TrickleOutlastsTheExchange", replies::Trickle(), false, "", 600ms}),
    test_support::RowName);

// A body that comes a byte at a time fails on the silence bound between two of its bytes, or
// on the exchange's bound when every byte comes in time; what came of it has reached the
// buffer, which the send then drops.
struct SlowBodyCase {
    const char* name;
    std::chrono::milliseconds interval;  // between two bytes of the body
    std::chrono::milliseconds exchange;
};

class SlowBody : public testing::TestWithParam<SlowBodyCase> {};

TEST_P(SlowBody, FailsWithinItsBound)
{
    ScriptedReply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n<a>";
    reply.then = ScriptedReply::Then::KeepOpen;
    reply.trickle = GetParam().interval;
    ScriptedServer server({reply});
    TIdHTTP client;
    client.ReadTimeout = 500ms;
    client.ExchangeTimeout = GetParam().exchange;
    TMemoryStream response = Stream("held|");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Send(client, server.Url(), "<methodCall/>", response));
    // Far sooner than the body could end at its pace, or the other bound would end it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(response.Bytes().starts_with("held|<a>")) << response.Bytes().substr(0, 64);
}

INSTANTIATE_TEST_SUITE_P(Table, SlowBody,
    testing::Values(
        SlowBodyCase{"ByteEveryFewSeconds", 3s, 20s}, SlowBodyCase{"TrickleOutlastsTheExchange", 50ms, 600ms}),
    test_support::RowName);

TEST(Connections, EverySendOpensItsOwnAfterClosingTheKeptOne)
{
    ScriptedServer server({replies::Ok(replies::XML, "Connection: Keep-Alive\r\n", ScriptedReply::Then::KeepOpen)});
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
        ScriptedServer gone({replies::Ok(replies::XML)});
        port = gone.Port();
    }
    TIdHTTP client;
    TMemoryStream response;
    EXPECT_FALSE(Send(client, "http://127.0.0.1:" + std::to_string(port) + "/service/xmlrpc/", "<a/>", response));
}

// A server for one request on a loopback port, IPv4 or IPv6, that takes the request a
// piece at a time with a short pause before each, never a long one, and answers "ok".
class OneRequestServer {
public:
    OneRequestServer(int family, std::chrono::milliseconds pause)
        : listener_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)),
          family_(family),
          pause_(pause)
    {
        const int small = 64 * 1024;
        ::setsockopt(listener_.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in6 address6{};
        address6.sin6_family = AF_INET6;
        address6.sin6_addr = in6addr_loopback;
        sockaddr_in address4{};
        address4.sin_family = AF_INET;
        address4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr* address
            = family == AF_INET6 ? reinterpret_cast<sockaddr*>(&address6) : reinterpret_cast<sockaddr*>(&address4);
        socklen_t length = family == AF_INET6 ? sizeof address6 : sizeof address4;
        if (::bind(listener_.get(), address, length) != 0 || ::listen(listener_.get(), 1) != 0)
            throw std::runtime_error("one-request server: cannot listen");
        ::getsockname(listener_.get(), address, &length);
        port_ = ntohs(family == AF_INET6 ? address6.sin6_port : address4.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    OneRequestServer(const OneRequestServer&) = delete;
    OneRequestServer& operator=(const OneRequestServer&) = delete;
    ~OneRequestServer()
    {
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }

    std::string Url() const
    {
        return std::string(family_ == AF_INET6 ? "http://[::1]:" : "http://127.0.0.1:") + std::to_string(port_) + "/";
    }
    // The request as it arrived, once the client has its reply.
    std::string Request() const
    {
        const std::lock_guard lock(mutex_);
        return request_;
    }

private:
    void Serve()
    {
        const Descriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection)
            return;
        std::string request = ReadRequest(connection.get(), -1, pause_);
        {
            const std::lock_guard lock(mutex_);
            request_ = std::move(request);
        }
        ::send(connection.get(), "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", 40, MSG_NOSIGNAL);
    }

    Descriptor listener_;
    int family_;
    std::chrono::milliseconds pause_;
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    std::string request_;
    std::thread thread_;
};

// The silence bound holds for each step of the write, not for the whole of it: a request that
// takes longer to go out than the bound, at a steady pace, goes out whole.
TEST(Connections, ARequestTakenSlowlyButSteadilyGoesOutWhole)
{
    // At least 1,024 reads of at most 64 KiB, each after a 2 ms pause: over 2 s in all, while
    // no wait comes near the bound of 1 s even on a loaded machine.
    const OneRequestServer server(AF_INET, 2ms);
    TIdHTTP client;
    client.ReadTimeout = 1s;
    const std::string body = "<a>" + std::string(64u << 20, 'x') + "</a>";
    TMemoryStream response;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Send(client, server.Url(), body, response));
    // Slower than the silence bound, so one bound on the whole write would have failed it.
    EXPECT_GT(std::chrono::steady_clock::now() - start, client.ReadTimeout);
    EXPECT_EQ(response.Bytes(), "ok");
    EXPECT_TRUE(server.Request().ends_with("\r\n\r\n" + body)) << server.Request().size() << " bytes";
}

// An IPv6 address in brackets reaches the server at that address.
TEST(Connections, AnIpv6AddressInBracketsIsReached)
{
    const OneRequestServer server(AF_INET6, 0ms);
    TIdHTTP client;
    TMemoryStream response;
    ASSERT_TRUE(Send(client, server.Url(), "<a></a>", response));
    EXPECT_EQ(response.Bytes(), "ok");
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
    ScriptedServer server({GetParam().setting, replies::Ok(replies::XML)});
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
    testing::Values(CookieCase{"SetCookie", replies::Ok(replies::XML, "Set-Cookie: session=abc\r\n"),
                        "/service/xmlrpc/", "/service/xmlrpc/", "Cookie: session=abc\r\nCookie2: $Version=\"1\"\r\n"},
        CookieCase{"SetByFailedReply", WithHeader(replies::ServerErrorXML(), "Set-Cookie: s=1\r\n"), "/service/xmlrpc/",
            "/service/xmlrpc/", "Cookie: s=1\r\nCookie2: $Version=\"1\"\r\n"},
        CookieCase{"SetCookie2WithPath",
            replies::Ok(replies::XML, "Set-Cookie2: id=\"7\"; Version=\"1\"; Path=\"/service\"\r\n"),
            "/service/xmlrpc/", "/service/xmlrpc/", "Cookie: $Version=\"1\"; id=\"7\"; $Path=\"/service\"\r\n"},
        CookieCase{"OtherDomain", replies::Ok(replies::XML, "Set-Cookie: d=1; Domain=.example.com\r\n"),
            "/service/xmlrpc/", "/service/xmlrpc/", ""},
        CookieCase{"OtherPath", replies::Ok(replies::XML, "Set-Cookie: p=1\r\n"), "/a/b/", "/c/", ""},
        CookieCase{"BelowItsPath", replies::Ok(replies::XML, "Set-Cookie: p=1\r\n"), "/a/b/", "/a/b/c",
            "Cookie: p=1\r\nCookie2: $Version=\"1\"\r\n"},
        // Three cookies of 4,000 bytes would take the head past the 8 KiB the service reads:
        // the first set goes, the two that no longer fit are left out.
        CookieCase{"BeyondTheHeadBoundLeftOut",
            replies::Ok(replies::XML,
                "Set-Cookie: c1=" + std::string(3997, '1') + "\r\nSet-Cookie: c2=" + std::string(3997, '2')
                    + "\r\nSet-Cookie: c3=" + std::string(3997, '3') + "\r\n"),
            "/service/xmlrpc/", "/service/xmlrpc/",
            "Cookie: c1=" + std::string(3997, '1') + "\r\nCookie2: $Version=\"1\"\r\n"},
        CookieCase{"ControlByteIgnored",
            replies::Ok(replies::XML,
                "Set-Cookie: a=b\x01"
                "c\r\nSet-Cookie: d=1\r\n"),
            "/service/xmlrpc/", "/service/xmlrpc/", "Cookie: d=1\r\nCookie2: $Version=\"1\"\r\n"}),
    test_support::RowName);

TEST(CookiesOfAClient, AreGoneForANewClient)
{
    ScriptedServer server({replies::Ok(replies::XML, "Set-Cookie: session=abc\r\n")});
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
