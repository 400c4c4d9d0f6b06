#pragma once

#include "HttpServer.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <memory>
#include <optional>

namespace service {

// One connection: reads a request, answers it, and goes on while both sides keep the connection
// alive. Lives as long as an operation of its own is pending. A body framed by a transfer coding
// other than chunked alone gets 400 and the connection closed, since its length cannot be known;
// "100 Continue" goes only to HTTP/1.1 clients; the reply to HEAD goes without its body.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, const RequestHandler& handler, EventLog& log);
    void Start();

private:
    void ReadHeader();
    void OnHeader(boost::beast::error_code error);
    void ReadBody();
    void OnBody(boost::beast::error_code error);
    void Refuse(boost::beast::error_code error);
    void Answer();
    void Write(http::response<http::string_body> reply);
    void OnWrite(bool keepAlive, boost::beast::error_code error);
    void Close();
    void Drain(std::size_t left);

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    const RequestHandler& handler_;
    EventLog& log_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> reply_;
    http::response<http::empty_body> continue_;
};

}  // namespace service
