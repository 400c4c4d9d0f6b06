#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/detail/Limits.h"
#include "rtl/MemoryStream.h"

namespace net::detail {

// Where a reply's body goes as it arrives: appended to a stream, or nowhere. Either way at
// most limit bytes of body are taken; the byte beyond fails the reply with EHttpError.
class BodySink {
public:
    // A null target drops every byte: the body of a reply that failed.
    explicit BodySink(TMemoryStream* target, std::size_t limit = MaxBodySize) noexcept;

    // A body the server announced as length bytes: beyond the limit it fails at once;
    // otherwise its room is reserved whole, which a false length cannot make larger than
    // the limit.
    void Expect(std::uint64_t length);
    void Write(std::string_view bytes);

private:
    void MakeRoom(std::size_t size);

    TMemoryStream* target_;
    std::size_t limit_;
    std::size_t taken_ = 0;  // body bytes written so far, kept or dropped
    std::size_t start_ = 0;  // the target's size before the body
    std::size_t room_ = 0;  // the size reserved so far
};

}  // namespace net::detail
