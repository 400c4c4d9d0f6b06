// Any bytes a server could send as the reply to a POST, handed to the reader in pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/CookieJar.h"
#include "net/HttpError.h"
#include "net/Url.h"
#include "net/detail/ReadReply.h"
#include "rtl/MemoryStream.h"
#include "tests/net/ReplyInPieces.h"

// The first byte sets the size of every piece the peer's bytes arrive in, 1 to 256, so a head,
// a chunk size line or a body is cut at every place some input reaches. The second sets the
// bound on the body, 64 to 16,384 bytes, so every framing meets its bound at every place.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::size_t maxBodySize = (std::size_t{data[1]} + 1) * 64;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    net::detail::ReplyBytes reader(ReplyInPieces(rest, piece));

    const net::Endpoint endpoint{"lookup.example", 80, false, "/service/xmlrpc/"};
    net::CookieJar cookies;
    TMemoryStream response;
    try {
        const net::detail::ReplyOutcome outcome
            = net::detail::ReadReply(reader, response, &cookies, endpoint, maxBodySize);
        // A failed reply's body never reaches the caller's buffer, and no body is larger than
        // the bytes sent or the bound.
        if ((!outcome.status.success && response.Size() != 0) || response.Size() >= size
            || response.Size() > maxBodySize)
            __builtin_trap();
    } catch (const EHttpError&) {
        // A reply that cannot be read to its end, or too long: the send fails.
    }
    cookies.LinesFor(endpoint, net::CookieJar::Clock::now(), 8192);
    return 0;
}
