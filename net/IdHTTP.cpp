#include "net/IdHTTP.h"

#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <string_view>

#include "net/CookieJar.h"
#include "net/HttpError.h"
#include "net/Url.h"
#include "net/detail/Connection.h"
#include "net/detail/Limits.h"
#include "net/detail/ReadReply.h"

using namespace net;
using namespace net::detail;

struct TIdHTTP::Session {
    boost::asio::io_context context;
    std::unique_ptr<Connection> keptAlive;  // left open by the last reply that asked for it
    CookieJar cookies;
};

namespace {

PostRequest RequestFor(const Endpoint& endpoint, const TIdHTTPRequest& settings, const TMemoryStream& source)
{
    PostRequest request;
    request.method_string("POST");
    request.target(endpoint.target);
    request.version(10);
    // Each field is inserted once, in the order the server sees them; nothing rewrites them later.
    request.insert("Connection", "keep-alive");
    request.insert("Content-Length", std::to_string(source.Size()));
    request.insert("Host", endpoint.portGiven ? endpoint.host + ":" + std::to_string(endpoint.port) : endpoint.host);
    request.insert("Accept", rtl::ToUtf8(settings.Accept));
    request.insert("Accept-Encoding", "identity");
    request.insert("User-Agent", rtl::ToUtf8(settings.UserAgent));
    request.body() = {source.Bytes().data(), source.Bytes().size()};
    return request;
}

// The bytes of the head as it goes out: "POST target HTTP/1.0", each field line, the empty line.
std::size_t HeadSize(const PostRequest& request)
{
    std::size_t size = request.method_string().size() + 1 + request.target().size()
        + std::string_view(" HTTP/1.0\r\n").size() + std::string_view("\r\n").size();
    for (const auto& field : request)
        size += field.name_string().size() + 2 + field.value().size() + 2;
    return size;
}

// The cookies the jar has for endpoint, as many as keep the whole head under MaxRequestHeadSize.
void AddCookies(PostRequest& request, const CookieJar& jar, const Endpoint& endpoint)
{
    constexpr std::size_t LineFrames = std::string_view("Cookie: \r\nCookie2: \r\n").size();
    const std::size_t used = HeadSize(request) + LineFrames;
    if (used >= MaxRequestHeadSize)
        return;
    const CookieLines lines = jar.LinesFor(endpoint, CookieJar::Clock::now(), MaxRequestHeadSize - 1 - used);
    if (!lines.cookie.empty())
        request.insert("Cookie", lines.cookie);
    if (!lines.cookie2.empty())
        request.insert("Cookie2", lines.cookie2);
}

}  // namespace

TIdHTTP::TIdHTTP()
    : ConnectTimeout(DefaultConnectTimeout),
      ReadTimeout(DefaultReadTimeout),
      ExchangeTimeout(DefaultExchangeTimeout),
      session_(std::make_unique<Session>())
{
}

TIdHTTP::~TIdHTTP() = default;

void TIdHTTP::Post(const UnicodeString& URL, TMemoryStream& source, TMemoryStream& response)
{
    const Endpoint endpoint = ParseUrl(rtl::ToUtf8(URL));
    // Every send opens a connection of its own; the one an earlier reply asked to keep (below)
    // was held only so that it closes now, not when that reply came.
    session_->keptAlive.reset();
    auto connection = std::make_unique<Connection>(
        session_->context, Connection::Limits{ConnectTimeout, ReadTimeout, Connection::Clock::now() + ExchangeTimeout});

    connection->Open(endpoint);
    PostRequest request = RequestFor(endpoint, Request, source);
    if (AllowCookies)
        AddCookies(request, session_->cookies, endpoint);
    connection->Send(request);

    const ReplyOutcome reply
        = ReadReply(connection->Reader(), response, AllowCookies ? &session_->cookies : nullptr, endpoint);
    // A reply that asks to keep the connection has it held open, idle, until the next send or
    // the window's end, so the server sees it closed then rather than now.
    if (reply.asksKeepAlive && !connection->Reader().PeerClosed())
        session_->keptAlive = std::move(connection);
    if (!reply.status.success)
        throw EHttpError(reply.status.reason);
}
