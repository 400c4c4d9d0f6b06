#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "net/detail/BodySink.h"

namespace net::detail {

// The bytes of a reply as the peer sends them, from a connection's socket or from memory,
// taken a line or a counted run at a time. Bytes read past what a step needs stay buffered
// for the next step. Every step throws EHttpError when the peer ends its side too early.
class ReplyBytes {
public:
    // Reads the peer's next bytes into room (never empty) and returns how many; 0 once the
    // peer has ended its side. Throws EHttpError when the wait fails or runs out of time.
    using Source = std::function<std::size_t(std::span<char> room)>;

    explicit ReplyBytes(Source source);

    // The next line, without its line end: LF, or CR LF. It may take at most budget bytes,
    // its line end included; what it takes comes off budget, so one budget can bound a run
    // of lines. Throws EHttpError, with tooLong as its text, when no line ends within budget.
    std::string ReadLine(std::size_t& budget, const char* tooLong);
    // Hands the next length bytes to sink as they arrive.
    void ReadExactly(std::uint64_t length, BodySink& sink);
    // Hands every byte to sink until the peer ends its side.
    void ReadToEnd(BodySink& sink);
    // True when no byte is left to take and the peer has ended its side; reads when none is buffered.
    bool AtEnd();
    // True once the source has reported the end of the peer's side.
    bool PeerClosed() const noexcept { return peerClosed_; }

private:
    // Reads more bytes after those buffered; false when the peer has ended its side.
    bool Fill();
    std::size_t Buffered() const noexcept { return end_ - begin_; }

    Source source_;
    std::unique_ptr<char[]> buffer_;  // ReadChunk bytes
    std::size_t begin_ = 0;  // the buffered bytes not yet taken are [begin_, end_)
    std::size_t end_ = 0;
    bool peerClosed_ = false;
};

}  // namespace net::detail
