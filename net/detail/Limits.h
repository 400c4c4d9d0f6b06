#pragma once

#include <chrono>
#include <cstddef>

// How long a send may wait and how many bytes of a reply it keeps: a peer that never answers
// holds the caller no longer than the time-outs, and one that sends too much is cut off at
// the bounds below. A name lookup that never returns keeps only its own thread (see Resolve).
namespace net::detail {

// Resolving the host and connecting to it, together: Connection::Open gives both one expiry,
// which Resolve stops waiting at.
inline constexpr std::chrono::seconds DefaultConnectTimeout{10};
// Silence: the longest wait for the next bytes of the reply, and for the peer to take each
// piece of the request (the expiry Connection::Fill and every step of Connection::Send set).
inline constexpr std::chrono::seconds DefaultReadTimeout{30};
// The whole exchange, against a peer that trickles bytes just often enough to stay under the
// silence bound: Connection::Bound caps every step's expiry at its end.
inline constexpr std::chrono::seconds DefaultExchangeTimeout{120};

// Interim "100 Continue" replies passed over before the exchange is given up (ReadFinalHead).
inline constexpr int MaxInterimReplies = 16;
// The largest reply head (status line, header lines and the empty line), and the largest
// run of lines that frames a chunk or ends a chunked body: the budget ReadReplyHead and
// ReadChunkedBody hand to ReplyBytes::ReadLine.
inline constexpr std::size_t MaxReplyHeadSize = 64 * 1024;
// The largest body taken, 1 GiB (BodySink::Expect checks a declared length before any room
// is taken, BodySink::Write every byte as it arrives): no larger file is ever loaded
// (TMemoryStream::MaxFileSize), so a larger body could not be shown.
inline constexpr std::size_t MaxBodySize = std::size_t{1} << 30;
// A body without a length gets room this many times the bytes held whenever it outgrows its
// room, never beyond MaxBodySize: a few copies while it is small, none once the room is the
// bound, so the peak stays near the bound itself.
inline constexpr std::size_t BodyRoomGrowth = 16;
// The largest request head that cookies may fill, its empty line included, 8 KiB: what the
// service reads (postcode-service answers 431 beyond it). AddCookies (IdHTTP.cpp) leaves out
// the cookies that would not fit; a head that is longer without any goes out as it is.
inline constexpr std::size_t MaxRequestHeadSize = 8 * 1024;

}  // namespace net::detail
