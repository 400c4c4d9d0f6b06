#pragma once

#include <cstddef>

#include "net/CookieJar.h"
#include "net/Url.h"
#include "net/detail/Limits.h"
#include "net/detail/ReplyBytes.h"
#include "net/detail/ReplyStatus.h"
#include "rtl/MemoryStream.h"

// The request goes out through Beast's serializer, but the reply is read here rather than by
// Beast's parser: the send must take replies that parser refuses as malformed, such as heads
// whose lines end in a bare LF, or "chunked" beside a Content-Length (the chunks win). Each
// such reply has a seed in fuzz/corpus/http_reply/ and a row in tests/net/ReadReplyTest.cpp.
namespace net::detail {

struct ReplyOutcome {
    ReplyStatus status;
    bool asksKeepAlive;  // by its "Connection" or "Proxy-Connection" header
};

// Reads one whole reply: interim "100 Continue" heads are passed over, the final head's
// cookies go to cookies (when given) whatever the status, and its body is appended to
// response on success or read and dropped otherwise. Throws EHttpError for a reply that
// cannot be read to its end, or whose body is longer than maxBodySize bytes.
ReplyOutcome ReadReply(ReplyBytes& reader, TMemoryStream& response, CookieJar* cookies, const Endpoint& endpoint,
    std::size_t maxBodySize = MaxBodySize);

}  // namespace net::detail
