/*
 * Hands out a reply's bytes from one fixed buffer that the source refills. Fill alone calls the
 * source; the other steps move begin_ past what they took, so bytes one step leaves are the next
 * step's first input. Once the source returns 0, peerClosed_ stays set and the source is not
 * called again.
 */
#include "net/detail/ReplyBytes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "net/HttpError.h"

namespace net::detail {

namespace {

// Room for each read from the source; larger than any line a reply may send.
constexpr std::size_t ReadChunk = 256 * 1024;

[[noreturn]] void FailCut() { throw EHttpError(u"reading the reply: connection closed before the end of the reply"); }

}  // namespace

// Not zeroed: only bytes the source wrote are ever read.
ReplyBytes::ReplyBytes(Source source)
    : source_(std::move(source)),
      buffer_(std::make_unique_for_overwrite<char[]>(ReadChunk))
{
}

bool ReplyBytes::Fill()
{
    if (peerClosed_)
        return false;
    // Room is left for the source because ReadLine asks for more only while it holds less than its
    // budget, which for a reply head is far below ReadChunk.
    if (begin_ == end_) {
        begin_ = end_ = 0;
    } else if (end_ == ReadChunk) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, Buffered());
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t got = source_(std::span<char>(buffer_.get() + end_, ReadChunk - end_));
    end_ += got;
    peerClosed_ = got == 0;
    return !peerClosed_;
}

std::string ReplyBytes::ReadLine(std::size_t& budget, const char* tooLong)
{
    for (std::size_t scanned = 0;;) {
        const std::string_view buffered(buffer_.get() + begin_, Buffered());
        const std::size_t lf = buffered.find('\n', scanned);
        // The LF counts against the budget: with 4 left, "ab\r\n" (LF at index 3) fits and leaves
        // 0, while an LF at index 4 is too far.
        if (lf != std::string_view::npos && lf < budget) {
            std::string_view line = buffered.substr(0, lf);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            budget -= lf + 1;
            begin_ += lf + 1;
            return std::string(line);
        }
        if (buffered.size() >= budget)
            throw EHttpError(rtl::FromUtf8(tooLong));
        // Offsets count from begin_, so this one stays right when Fill moves the bytes.
        scanned = buffered.size();
        if (!Fill())
            FailCut();
    }
}

void ReplyBytes::ReadExactly(std::uint64_t length, BodySink& sink)
{
    while (length > 0) {
        if (Buffered() == 0 && !Fill())
            FailCut();
        const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(length, Buffered()));
        sink.Write({buffer_.get() + begin_, taken});
        begin_ += taken;
        length -= taken;
    }
}

void ReplyBytes::ReadToEnd(BodySink& sink)
{
    do {
        sink.Write({buffer_.get() + begin_, Buffered()});
        begin_ = end_;
    } while (Fill());
}

bool ReplyBytes::AtEnd() { return Buffered() == 0 && !Fill(); }

}  // namespace net::detail
