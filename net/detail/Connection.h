#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/span_body.hpp>
#include <chrono>
#include <cstddef>
#include <span>

#include "net/Url.h"
#include "net/detail/ReplyBytes.h"

namespace net::detail {

using PostRequest = boost::beast::http::request<boost::beast::http::span_body<const char>>;

// One TCP connection to a server, every step of it bounded in time and run to completion on
// the calling thread, but the name lookup, which Resolve runs on a thread of its own and stops
// waiting for at the connect's expiry. Each step throws EHttpError when it fails or runs out
// of time.
class Connection {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::chrono::milliseconds connect;  // resolving and connecting together (Resolve stops waiting)
        std::chrono::milliseconds silence;  // each wait for the peer to send bytes or take a piece of ours
        Clock::time_point deadline;  // no step of the exchange waits past this
    };

    Connection(boost::asio::io_context& context, Limits limits);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Closes the socket; a connection dropped this way sends the peer its end of stream.
    ~Connection();

    void Open(const Endpoint& endpoint);
    void Send(PostRequest& request);
    // The reply's bytes, read from the socket as the reply's reading needs them.
    ReplyBytes& Reader() noexcept { return reader_; }

private:
    std::size_t Fill(std::span<char> room);
    void Run();
    Clock::time_point Bound(std::chrono::milliseconds wait) const;

    boost::asio::io_context& context_;
    Limits limits_;
    boost::beast::tcp_stream stream_;
    ReplyBytes reader_;
};

}  // namespace net::detail
