/*
 * Reads a reply by feeding buffered bytes to a Beast parser, first up to the end of the final
 * head, then through the body. ParseUntil does the work for both stages and asks the source for
 * more only when the parser cannot go on with what is buffered. Between the stages ReadReply
 * stores cookies and decides from the status where the body goes.
 */
#include "ReplyReader.h"

#include <cstdint>
#include <limits>
#include <optional>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include "HttpError.h"
#include "Timeouts.h"

namespace http = boost::beast::http;

namespace {

[[noreturn]] void Fail(const boost::beast::error_code& ec)
{
    throw EHttpError(FromUtf8("reading the reply: " + ec.message()));
}

std::vector<std::string_view> Values(const ReplyParser& reply, std::string_view name)
{
    // The views point into the parser's own fields, so they must not outlive reply.
    std::vector<std::string_view> values;
    for (const auto& field : reply.get())
        if (boost::beast::iequals(field.name_string(), boost::beast::string_view(name.data(), name.size())))
            values.emplace_back(field.value().data(), field.value().size());
    return values;
}

// Reads reply heads until one that is not an interim "100 Continue".
void ReadFinalHeader(ReplyReader& reader, std::optional<ReplyParser>& reply)
{
    for (int interim = 0;; ++interim) {
        // A parser takes a single message, so each head gets a fresh one; bytes after an interim
        // head wait in the reader's buffer.
        reply.emplace();
        reply->header_limit(ReplyHeaderLimit);
        // The reply is held whole, however large. Not boost::none: this Beast compares a
        // "Content-Length" against an absent limit as if the limit were below every length.
        reply->body_limit(std::numeric_limits<std::uint64_t>::max());
        reader.ReadHeader(*reply);
        if (reply->get().result_int() != 100)
            return;
        // With a bound of 16, sixteen interim replies are passed over and the seventeenth throws.
        if (interim == MaxInterimReplies)
            throw EHttpError(u"too many interim replies");
    }
}

}  // namespace

template <class Done>
void ReplyReader::ParseUntil(ReplyParser& reply, Done done)
{
    while (!done()) {
        boost::beast::error_code ec;
        if (buffer_.size() > 0) {
            const std::size_t used = reply.put(buffer_.data(), ec);
            buffer_.consume(used);
            // need_more only says that the buffered bytes stop inside an element; they stay
            // buffered until the source adds the rest.
            if (ec && ec != http::error::need_more)
                Fail(ec);
            // Progress leads back to done() before any read, so a reply already complete in the
            // buffer never waits on the peer.
            if (!ec && used > 0)
                continue;
        }
        if (!peerClosed_ && source_(buffer_))
            continue;
        peerClosed_ = true;
        if (!reply.got_some())
            throw EHttpError(u"reading the reply: connection closed before the status line");
        // The peer's end completes a body that has neither a length nor chunks; any other
        // unfinished reply fails here as partial.
        reply.put_eof(ec);
        if (ec || !done())
            Fail(ec ? ec : http::error::partial_message);
    }
}

void ReplyReader::ReadHeader(ReplyParser& reply)
{
    ParseUntil(reply, [&] { return reply.is_header_done(); });
}

void ReplyReader::ReadBody(ReplyParser& reply)
{
    ParseUntil(reply, [&] { return reply.is_done(); });
}

ReplyOutcome ReadReply(ReplyReader& reader, TMemoryStream& response, CookieJar* cookies, const Endpoint& endpoint)
{
    std::optional<ReplyParser> reply;
    ReadFinalHeader(reader, reply);
    // Stored before the body is read, so the cookies are kept even if the body then fails.
    if (cookies)
        cookies->Store(endpoint, Values(*reply, "Set-Cookie2"), Values(*reply, "Set-Cookie"), CookieJar::Clock::now());

    ReplyStatus status = Classify(reply->get().result_int(), Values(*reply, "Location"));
    // A failed reply's body is read and dropped, so the connection stays in step with the server.
    reply->get().body().target = status.success ? &response : nullptr;
    reader.ReadBody(*reply);
    return {std::move(status), AsksKeepAlive(Values(*reply, "Connection"), Values(*reply, "Proxy-Connection"))};
}
