#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "net/detail/ReplyBytes.h"

// A reply source over bytes in memory that hands them over piece bytes at a time at most, as
// a socket may; the end of the bytes is the peer's close. The bytes must outlive the source.
inline net::detail::ReplyBytes::Source ReplyInPieces(std::string_view bytes, std::size_t piece)
{
    return [bytes, piece](std::span<char> room) mutable {
        const std::size_t n = std::min({piece, bytes.size(), room.size()});
        std::memcpy(room.data(), bytes.data(), n);
        bytes.remove_prefix(n);
        return n;
    };
}
