#pragma once

#include <cstdint>
#include <string_view>

#include "TMemoryStream.h"

namespace net::detail {

// Where a reply's body goes as it arrives: appended to a stream, or nowhere.
class BodySink {
public:
    // A null target drops every byte: the body of a reply that failed.
    explicit BodySink(TMemoryStream* target) noexcept : target_(target) {}

    // Makes room for a body the server announced as length bytes, up to a modest bound: a
    // larger body still arrives whole, the buffer growing as it comes.
    void Expect(std::uint64_t length);
    void Write(std::string_view bytes);

private:
    TMemoryStream* target_;
};

}  // namespace net::detail
