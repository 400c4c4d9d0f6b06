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

// Turns one complete request into its reply.
using RequestHandler = std::function<http::response<http::string_body>(const http::request<http::string_body>&)>;
// Makes the handler of one event loop, which is then called from that loop's thread only.
using HandlerFactory = std::function<RequestHandler()>;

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
    // `threads` threads, each with a handler of its own, until destroyed. Port 0 takes an
    // ephemeral port; see Port().
    HttpServer(const tcp::endpoint& endpoint, std::size_t threads, const HandlerFactory& makeHandler);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    // Stops accepting, drops open connections and joins the threads.
    ~HttpServer();

    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

private:
    void Accept();

    struct Loop {
        boost::asio::io_context context{1};
        RequestHandler handler;
    };
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning_;
    tcp::acceptor acceptor_;
    std::size_t nextLoop_ = 0;
    std::vector<std::jthread> threads_;
};

}  // namespace service
