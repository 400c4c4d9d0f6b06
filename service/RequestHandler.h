#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <functional>

namespace service {

namespace http = boost::beast::http;

// What the HTTP side asks of the code that answers it: a reply for each complete request, and the
// largest body that code takes. A request whose body is larger gets 413 and is never handed over.
struct RequestHandler {
    std::function<http::response<http::string_body>(const http::request<http::string_body>&)> answer;
    std::size_t maxBodySize;
};

}  // namespace service
