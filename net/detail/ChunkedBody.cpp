/*
 * Unwraps a chunked body in one loop: a size line, that many bytes for the sink, a line end, until
 * a size of 0 leads to the trailer. The reader must stand at the first size line. Chunks are not
 * gathered here, so the sink's limit applies across all of them.
 */
#include "net/detail/ChunkedBody.h"

#include <charconv>
#include <string>
#include <string_view>

#include "net/HttpError.h"
#include "net/detail/Limits.h"
#include "rtl/AsciiText.h"

namespace net::detail {

namespace {

constexpr const char* LinesTooLong = "reading the reply: chunk lines too long";

[[noreturn]] void FailChunk() { throw EHttpError(u"reading the reply: malformed chunk"); }

// A size line: hexadecimal digits, then blanks and a ";" extension, which is not needed.
std::uint64_t ChunkSize(std::string_view line)
{
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
    const std::string_view rest = rtl::TrimBytes(line.substr(static_cast<std::size_t>(end - line.data())));
    // "1a;x=y" gives 26 with ";x=y" left over; an empty line or a size past 64 bits sets error.
    if (error != std::errc() || !(rest.empty() || rest.front() == ';'))
        FailChunk();
    return size;
}

}  // namespace

void ReadChunkedBody(ReplyBytes& reader, BodySink& sink)
{
    for (;;) {
        std::size_t budget = MaxReplyHeadSize;
        const std::uint64_t size = ChunkSize(reader.ReadLine(budget, LinesTooLong));
        if (size == 0)
            break;
        reader.ReadExactly(size, sink);
        // Room for CR LF and nothing more.
        std::size_t lineEnd = 2;
        if (!reader.ReadLine(lineEnd, "reading the reply: chunk not followed by a line end").empty())
            FailChunk();
    }
    std::size_t budget = MaxReplyHeadSize;
    while (!reader.ReadLine(budget, LinesTooLong).empty()) {}
}

}  // namespace net::detail
