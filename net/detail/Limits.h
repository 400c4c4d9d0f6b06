#pragma once

#include <chrono>
#include <cstddef>

// How long a send may wait and how much of a reply it takes, so a peer that never answers
// cannot freeze the caller and one that sends too much cannot exhaust its memory.
namespace net::detail {

// Resolving the host and connecting to it, together.
inline constexpr std::chrono::seconds DefaultConnectTimeout{10};
// Silence: the longest wait for the next bytes of the reply (or for the peer to take ours).
inline constexpr std::chrono::seconds DefaultReadTimeout{30};
// The whole exchange, against a peer that trickles bytes just often enough to stay under the silence bound.
inline constexpr std::chrono::seconds DefaultExchangeTimeout{120};

// Interim "100 Continue" replies passed over before the exchange is given up.
inline constexpr int MaxInterimReplies = 16;
// The largest reply head (status line, header lines and the empty line), and the largest
// run of lines that frames a chunk or ends a chunked body.
inline constexpr std::size_t ReplyHeadLimit = 64 * 1024;
// The most reserved up front for a body by its "Content-Length"; a larger body still arrives whole.
inline constexpr std::size_t BodyReserveLimit = std::size_t{4} << 20;
// Once a body outgrows its room, the room becomes this many times the bytes held, up to the
// announced length: few enough copies of what arrived, and a false length reserves little.
inline constexpr std::size_t BodyRoomGrowth = 16;

}  // namespace net::detail
