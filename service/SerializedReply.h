#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>

namespace service {

namespace http = boost::beast::http;

// Appends a reply as it goes on the wire: status line, fields in their order, the empty line,
// then the body unless `withBody` is false (the reply to HEAD keeps its Content-Length and sends
// no body). The same bytes as Beast's serializer writes for a reply with a Content-Length, built
// into one buffer that the connection keeps, so a reply is one write and no allocation.
void AppendSerializedReply(std::string& out, const http::response<http::string_body>& reply, bool withBody);

}  // namespace service
