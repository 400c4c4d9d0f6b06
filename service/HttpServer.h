#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace service {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// Turns one complete request into its reply; called on any of the server's threads at once.
using RequestHandler = std::function<http::response<http::string_body>(const http::request<http::string_body>&)>;

// An HTTP/1.x server: one acceptor, and each connection served on one of a pool of single-threaded
// event loops, so no lock is taken per request. Requests whose head or body exceed the bounds get
// 431 or 413, unreadable ones 400, and the connection is then closed; a connection idle for
// kIdleTimeout is dropped.
class HttpServer {
public:
    static constexpr std::size_t kHeaderLimit = 8 * 1024;
    static constexpr std::size_t kBodyLimit = 64 * 1024;
    static constexpr std::chrono::seconds kIdleTimeout{30};

    // Binds and listens at once (throws boost::system::system_error when it cannot), then serves on
    // `threads` threads until destroyed. Port 0 takes an ephemeral port; see port().
    HttpServer(const tcp::endpoint& endpoint, std::size_t threads, RequestHandler handler);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    // Stops accepting, drops open connections and joins the threads.
    ~HttpServer();

    unsigned short port() const { return acceptor_.local_endpoint().port(); }

private:
    void Accept();

    RequestHandler handler_;
    std::vector<std::unique_ptr<boost::asio::io_context>> loops_;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning_;
    tcp::acceptor acceptor_;
    std::size_t nextLoop_ = 0;
    std::vector<std::jthread> threads_;
};

}  // namespace service
