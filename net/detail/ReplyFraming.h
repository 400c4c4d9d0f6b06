#pragma once

#include <cstdint>

#include "net/detail/ReplyHead.h"

namespace net::detail {

// How a reply's body is delimited, chosen from its head by HTTP/1.1's rules in this order:
// a reply that may carry no body (1xx, 204, 304) ends with its head; then a "Transfer-Encoding"
// containing "chunked" anywhere, in any letter case, means chunked coding; then a
// "Content-Length" above 0 gives the number of bytes; then no "Content-Length" means every
// byte until the peer closes; and a "Content-Length" of 0 means no body.
struct ReplyFraming {
    enum class Kind { None, Length, Chunked, UntilClose };
    Kind kind = Kind::None;
    std::uint64_t length = 0;  // for Kind::Length
};

// Every line of a repeated name takes part: "chunked" in any "Transfer-Encoding" line, and
// "Content-Length" lines that must all agree. Throws EHttpError for a "Content-Length" that
// is not one decimal number.
ReplyFraming FramingOf(const ReplyHead& head);

}  // namespace net::detail
