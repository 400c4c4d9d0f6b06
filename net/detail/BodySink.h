#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "TMemoryStream.h"

namespace net::detail {

// Where a reply's body goes as it arrives: appended to a stream, or nowhere.
class BodySink {
public:
    // A null target drops every byte: the body of a reply that failed.
    explicit BodySink(TMemoryStream* target) noexcept : target_(target) {}

    // Makes room for a body the server announced as length bytes, at first no more than a
    // modest bound: the room then grows by BodyRoomGrowth as the bytes arrive, up to the
    // announced length, so a false length costs no more than the bytes that came.
    void Expect(std::uint64_t length);
    void Write(std::string_view bytes);

private:
    void MakeRoom(std::size_t size);

    TMemoryStream* target_;
    std::size_t announced_ = 0;  // the size the target reaches with the whole announced body
    std::size_t room_ = 0;  // the size reserved so far
};

}  // namespace net::detail
