#pragma once

#include "net/detail/BodySink.h"
#include "net/detail/ReplyBytes.h"

namespace net::detail {

// Undoes the chunked transfer coding of HTTP/1.1: only the chunks' data, joined, reaches
// sink; size lines, their extensions and the trailer are read and dropped. Throws
// EHttpError for a size that is not hexadecimal or does not fit in 64 bits, a chunk not
// followed by a line end, size or trailer lines past MaxReplyHeadSize, or a body cut short.
void ReadChunkedBody(ReplyBytes& reader, BodySink& sink);

}  // namespace net::detail
