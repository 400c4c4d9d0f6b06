#include "IdHTTP.h"

#include <cstdint>
#include <limits>
#include <optional>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/string.hpp>

#include "Connection.h"
#include "CookieJar.h"
#include "HttpError.h"
#include "ReplyStatus.h"
#include "Timeouts.h"
#include "Url.h"

namespace http = boost::beast::http;

struct TIdHTTP::Session {
    boost::asio::io_context context;
    std::unique_ptr<Connection> idle;  // left open by the last reply that asked for it
    CookieJar cookies;
};

namespace {

PostRequest RequestFor(const Endpoint& endpoint, const TIdHTTPRequest& settings, const TMemoryStream& source,
                       const CookieLines& cookies)
{
    PostRequest request;
    request.method_string("POST");
    request.target(endpoint.target);
    request.version(10);
    // Each field is inserted once, in the order the server sees them; nothing rewrites them later.
    request.insert("Connection", "keep-alive");
    request.insert("Content-Length", std::to_string(source.Size()));
    request.insert("Host", endpoint.portGiven ? endpoint.host + ":" + std::to_string(endpoint.port) : endpoint.host);
    request.insert("Accept", ToUtf8(settings.Accept));
    request.insert("Accept-Encoding", "identity");
    request.insert("User-Agent", ToUtf8(settings.UserAgent));
    if (!cookies.cookie.empty())
        request.insert("Cookie", cookies.cookie);
    if (!cookies.cookie2.empty())
        request.insert("Cookie2", cookies.cookie2);
    request.body() = {source.Bytes().data(), source.Bytes().size()};
    return request;
}

std::vector<std::string_view> Values(const ReplyParser& reply, std::string_view name)
{
    std::vector<std::string_view> values;
    for (const auto& field : reply.get())
        if (boost::beast::iequals(field.name_string(), boost::beast::string_view(name.data(), name.size())))
            values.emplace_back(field.value().data(), field.value().size());
    return values;
}

// Reads reply heads until one that is not an interim "100 Continue".
void ReadFinalHeader(Connection& connection, std::optional<ReplyParser>& reply)
{
    for (int interim = 0;; ++interim) {
        reply.emplace();
        reply->header_limit(ReplyHeaderLimit);
        // The reply is held whole, however large. Not boost::none: this Beast compares a
        // "Content-Length" against an absent limit as if the limit were below every length.
        reply->body_limit(std::numeric_limits<std::uint64_t>::max());
        connection.ReadHeader(*reply);
        if (reply->get().result_int() != 100)
            return;
        if (interim == MaxInterimReplies)
            throw EHttpError(u"too many interim replies");
    }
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
    const Endpoint endpoint = ParseUrl(ToUtf8(URL));
    session_->idle.reset();  // every send opens a connection of its own
    auto connection = std::make_unique<Connection>(
        session_->context, Connection::Limits{ConnectTimeout, ReadTimeout, Connection::Clock::now() + ExchangeTimeout});
    const auto now = [] { return CookieJar::Clock::now(); };

    connection->Open(endpoint);
    PostRequest request = RequestFor(endpoint, Request, source, AllowCookies ? session_->cookies.LinesFor(endpoint, now()) : CookieLines{});
    connection->Send(request);

    std::optional<ReplyParser> reply;
    ReadFinalHeader(*connection, reply);
    if (AllowCookies)
        session_->cookies.Store(endpoint, Values(*reply, "Set-Cookie2"), Values(*reply, "Set-Cookie"), now());

    const ReplyStatus status = Classify(reply->get().result_int(), Values(*reply, "Location"));
    // A failed reply's body is read and dropped, so the connection stays in step with the server.
    reply->get().body().target = status.success ? &response : nullptr;
    connection->ReadBody(*reply);

    if (AsksKeepAlive(Values(*reply, "Connection"), Values(*reply, "Proxy-Connection")) && !connection->PeerClosed())
        session_->idle = std::move(connection);
    if (!status.success)
        throw EHttpError(status.reason);
}
