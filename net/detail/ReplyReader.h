#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include "CookieJar.h"
#include "ReplyStatus.h"
#include "StreamBody.h"
#include "TMemoryStream.h"
#include "Url.h"

using ReplyParser = boost::beast::http::response_parser<StreamBody>;

// Feeds reply parsers from a source of bytes: a connection's socket, or memory. Bytes read
// past the end of one head stay buffered for what follows it.
class ReplyReader {
public:
    // Appends the next bytes the peer sent to the buffer; false once the peer has ended its
    // side. Throws EHttpError when the wait fails or runs out of time.
    using Source = std::function<bool(boost::beast::flat_buffer& buffer)>;

    explicit ReplyReader(Source source) : source_(std::move(source)) {}

    // Reads up to the end of the reply head.
    void ReadHeader(ReplyParser& reply);
    void ReadBody(ReplyParser& reply);
    // True once the source has reported the end of the peer's side.
    bool PeerClosed() const noexcept { return peerClosed_; }

private:
    template <class Done>
    void ParseUntil(ReplyParser& reply, Done done);

    Source source_;
    boost::beast::flat_buffer buffer_;
    bool peerClosed_ = false;
};

struct ReplyOutcome {
    ReplyStatus status;
    bool asksKeepAlive;  // by its "Connection" or "Proxy-Connection" header
};

// Reads one whole reply: interim "100 Continue" heads are passed over, the final head's
// cookies go to cookies (when given) whatever the status, and its body is appended to
// response on success or read and dropped otherwise. Throws EHttpError for a reply that
// cannot be read to its end.
ReplyOutcome ReadReply(ReplyReader& reader, TMemoryStream& response, CookieJar* cookies, const Endpoint& endpoint);
