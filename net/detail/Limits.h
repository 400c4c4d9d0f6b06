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
// The largest body taken, 1 GiB (BodySink::Write checks it as the bytes arrive): no larger
// file is ever loaded (TMemoryStream::MaxFileSize), so a larger body could not be shown.
inline constexpr std::size_t BodyLimit = std::size_t{1} << 30;
// A body without a length gets room this many times the bytes held whenever it outgrows its
// room, never beyond BodyLimit: a few copies while it is small, none once the room is the
// bound, so the peak stays near the bound itself.
inline constexpr std::size_t BodyRoomGrowth = 16;
// The largest request head sent, its empty line included, 8 KiB: what the service reads
// (postcode-service answers 431 beyond it). Cookies that would not fit are left out.
inline constexpr std::size_t RequestHeadLimit = 8 * 1024;

}  // namespace net::detail
