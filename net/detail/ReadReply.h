#pragma once

#include <cstddef>

#include "CookieJar.h"
#include "Limits.h"
#include "TMemoryStream.h"
#include "Url.h"
#include "ReplyReader.h"
#include "ReplyStatus.h"

namespace net::detail {

struct ReplyOutcome {
    ReplyStatus status;
    bool asksKeepAlive;  // by its "Connection" or "Proxy-Connection" header
};

// Reads one whole reply: interim "100 Continue" heads are passed over, the final head's
// cookies go to cookies (when given) whatever the status, and its body is appended to
// response on success or read and dropped otherwise. Throws EHttpError for a reply that
// cannot be read to its end, or whose body is longer than bodyLimit bytes.
ReplyOutcome ReadReply(ReplyReader& reader, TMemoryStream& response, CookieJar* cookies, const Endpoint& endpoint,
    std::size_t bodyLimit = BodyLimit);

}  // namespace net::detail
