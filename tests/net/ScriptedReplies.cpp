/*
 * Builds canned server replies as raw bytes, each with what the connection does after them.
 * Replies framed by a length go through Head, which counts the body; chunked, bodiless, unfinished
 * or malformed ones are spelled out whole.
 */
#include "tests/net/ScriptedReplies.h"

namespace replies {

namespace {

// Each line in headers must bring its own "\r\n", because Content-Length is appended directly
// after them.
ScriptedReply Head(std::string_view statusLine, std::string_view headers, std::string_view body)
{
    return {std::string(statusLine) + "\r\n" + std::string(headers) + "Content-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + std::string(body)};
}

}  // namespace

ScriptedReply Ok(std::string_view body, std::string_view extraHeaders, ScriptedReply::Then then)
{
    ScriptedReply reply = Head("HTTP/1.1 200 OK", extraHeaders, body);
    reply.then = then;
    return reply;
}

ScriptedReply OkChunkedWithTrailer()
{
    // Chunk sizes are hexadecimal: 4 covers "<a>c" and a, which is 10, covers "hunked</a>", so the
    // joined body is "<a>chunked</a>".
    return {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Checksum\r\n\r\n"
            "4\r\n<a>c\r\na;note=x\r\nhunked</a>\r\n0\r\nX-Checksum: 1234\r\n\r\n"};
}

ScriptedReply OkUntilClose() { return {"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<a>until the end</a>\r\n"}; }

ScriptedReply OkZeroLength() { return Head("HTTP/1.1 200 OK", "", ""); }

ScriptedReply ContinueThenOk()
{
    ScriptedReply reply = Ok(XML);
    reply.bytes.insert(0, "HTTP/1.1 100 Continue\r\n\r\n");
    return reply;
}

ScriptedReply NoContent() { return {"HTTP/1.1 204 No Content\r\n\r\n"}; }

ScriptedReply CreatedWithLocation() { return Head("HTTP/1.1 201 Created", "Location: /service/xmlrpc/1\r\n", XML); }

ScriptedReply OkWithLocation() { return Head("HTTP/1.1 200 OK", "Location: /elsewhere/\r\n", XML); }

ScriptedReply Found() { return Head("HTTP/1.1 302 Found", "Location: /elsewhere/\r\n", "<a>moved</a>"); }

ScriptedReply NotModified() { return {"HTTP/1.1 304 Not Modified\r\n\r\n"}; }

ScriptedReply Unauthorized()
{
    return Head("HTTP/1.1 401 Unauthorized", "WWW-Authenticate: Basic realm=\"lookup\"\r\n", "<a>denied</a>");
}

ScriptedReply ServerErrorXML() { return Head("HTTP/1.1 500 Internal Server Error", "", XML); }

ScriptedReply GarbageStatusLine() { return {"HTPT/1.1 2OO OK\r\n\r\n<a/>"}; }

ScriptedReply ResetBeforeStatusLine() { return {"", ScriptedReply::Then::Reset}; }

ScriptedReply Silent() { return {"", ScriptedReply::Then::KeepOpen}; }

ScriptedReply EndlessContinue()
{
    // No final status follows the 100 interim heads, so only a reader that limits how many it
    // passes over gets out while the connection stays open.
    ScriptedReply reply{"", ScriptedReply::Then::KeepOpen};
    for (int i = 0; i < 100; ++i)
        reply.bytes += "HTTP/1.1 100 Continue\r\n\r\n";
    return reply;
}

ScriptedReply Trickle()
{
    // The head breaks off inside a header value, so its empty line never comes.
    return {"HTTP/1.1 200 OK\r\nX-Slow: ", ScriptedReply::Then::KeepOpen, std::chrono::milliseconds(20)};
}

ScriptedReply HugeHeader()
{
    // The value alone is 4 MiB, far beyond the 64 KiB head limit ReadReplyTest checks.
    return {"HTTP/1.1 200 OK\r\nX-Huge: " + std::string(4 << 20, 'a') + "\r\nContent-Length: 0\r\n\r\n"};
}

}  // namespace replies
