#include "net/detail/ReadReply.h"

#include "net/HttpError.h"
#include "net/detail/ChunkedBody.h"
#include "net/detail/Limits.h"
#include "net/detail/ReplyFraming.h"
#include "net/detail/ReplyHead.h"

namespace net::detail {

namespace {

// Reads reply heads until one that is not an interim "100 Continue".
ReplyHead ReadFinalHead(ReplyBytes& reader)
{
    for (int interim = 0;; ++interim) {
        ReplyHead head = ReadReplyHead(reader);
        if (head.status != 100)
            return head;
        if (interim == MaxInterimReplies)
            throw EHttpError(u"too many interim replies");
    }
}

void ReadBody(ReplyBytes& reader, const ReplyFraming& framing, BodySink& sink)
{
    switch (framing.kind) {
    case ReplyFraming::Kind::None:
        return;
    case ReplyFraming::Kind::Length:
        sink.Expect(framing.length);
        reader.ReadExactly(framing.length, sink);
        return;
    case ReplyFraming::Kind::Chunked:
        ReadChunkedBody(reader, sink);
        return;
    case ReplyFraming::Kind::UntilClose:
        reader.ReadToEnd(sink);
        return;
    }
}

}  // namespace

ReplyOutcome ReadReply(
    ReplyBytes& reader, TMemoryStream& response, CookieJar* cookies, const Endpoint& endpoint, std::size_t maxBodySize)
{
    const ReplyHead head = ReadFinalHead(reader);
    if (cookies)
        cookies->Store(endpoint, head.Values("Set-Cookie2"), head.Values("Set-Cookie"), CookieJar::Clock::now());

    ReplyStatus status = Classify(head.status, head.Values("Location"));
    // A failed reply's body is read to its end and dropped, as a sound one is read: its framing
    // and bounds fail it alike, and the socket then closes with nothing unread, which the
    // kernel would answer with a reset instead of the end of the stream.
    BodySink sink(status.success ? &response : nullptr, maxBodySize);
    ReadBody(reader, FramingOf(head), sink);
    return {std::move(status), AsksKeepAlive(head.Values("Connection"), head.Values("Proxy-Connection"))};
}

}  // namespace net::detail
