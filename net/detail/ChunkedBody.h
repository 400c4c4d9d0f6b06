#pragma once

#include "BodySink.h"
#include "ReplyReader.h"

namespace net::detail {

// Undoes the chunked transfer coding of HTTP/1.1: only the chunks' data, joined, reaches
// sink; size lines, their extensions and the trailer are read and dropped. Throws
// EHttpError for a size that is not hexadecimal or does not fit in 64 bits, a chunk not
// followed by a line end, size or trailer lines past ReplyHeadLimit, or a body cut short.
void ReadChunkedBody(ReplyReader& reader, BodySink& sink);

}  // namespace net::detail
