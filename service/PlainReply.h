#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string_view>

namespace service {

namespace http = boost::beast::http;

// A short text/plain reply with the given status, marked to close the connection.
http::response<http::string_body> PlainReply(http::status status, unsigned version, std::string_view text);

}  // namespace service
