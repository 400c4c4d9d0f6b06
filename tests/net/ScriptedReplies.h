#pragma once

#include <string>
#include <string_view>

#include "tests/net/ScriptedServer.h"

// Named replies the HTTP tests share, one per way a server can answer.
namespace replies {

inline constexpr std::string_view XML
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params/></methodResponse>\n";

// 200 with exactly body, by "Content-Length"; extraHeaders are whole lines, CR LF included.
ScriptedReply Ok(
    std::string_view body, std::string_view extraHeaders = {}, ScriptedReply::Then then = ScriptedReply::Then::Close);
ScriptedReply OkChunkedWithTrailer();  // body "<a>chunked</a>" in two chunks, then a trailer line
ScriptedReply OkUntilClose();  // HTTP/1.0 200 with no length: the body ends at the close
ScriptedReply OkZeroLength();
ScriptedReply ContinueThenOk();  // 100 Continue, then 200 with XML
ScriptedReply NoContent();  // 204
ScriptedReply CreatedWithLocation();  // 201 with "Location" and XML
ScriptedReply OkWithLocation();  // 200 with "Location" and XML
ScriptedReply Found();  // 302 to another path
ScriptedReply NotModified();  // 304
ScriptedReply Unauthorized();  // 401 with a Basic challenge
ScriptedReply ServerErrorXML();  // 500 with an XML body
ScriptedReply GarbageStatusLine();
ScriptedReply ResetBeforeStatusLine();
ScriptedReply Silent();  // reads the request and never answers
ScriptedReply EndlessContinue();  // more "100 Continue" replies than a client accepts
ScriptedReply Trickle();  // a status line, then one header byte after another, forever
ScriptedReply HugeHeader();  // a header line of several megabytes

}  // namespace replies
