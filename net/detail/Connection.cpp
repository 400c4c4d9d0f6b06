#include "Connection.h"

#include <algorithm>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/write.hpp>

#include "HttpError.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace net::detail {

namespace {

[[noreturn]] void Fail(std::string_view step, const beast::error_code& ec)
{
    const std::string reason
        = ec == beast::error::timeout || ec == asio::error::operation_aborted ? "timed out" : ec.message();
    throw EHttpError(rtl::FromUtf8(std::string(step) + ": " + reason));
}

}  // namespace

Connection::Connection(asio::io_context& context, Limits limits)
    : context_(context),
      limits_(limits),
      stream_(context),
      reader_([this](std::span<char> room) { return Fill(room); })
{
}

Connection::~Connection()
{
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
}

void Connection::Run()
{
    context_.restart();
    context_.run();
}

Connection::Clock::time_point Connection::Bound(std::chrono::milliseconds wait) const
{
    return std::min(Clock::now() + wait, limits_.deadline);
}

void Connection::Open(const Endpoint& endpoint)
{
    const Clock::time_point until = Bound(limits_.connect);
    tcp::resolver resolver(context_);
    asio::steady_timer timer(context_, until);
    beast::error_code result;
    tcp::resolver::results_type addresses;
    resolver.async_resolve(endpoint.host, std::to_string(endpoint.port),
        [&](const beast::error_code& ec, tcp::resolver::results_type found) {
            result = ec;
            addresses = std::move(found);
            timer.cancel();
        });
    timer.async_wait([&](const beast::error_code& ec) {
        if (!ec)
            resolver.cancel();
    });
    Run();
    if (result)
        Fail("resolving " + endpoint.host, result);

    stream_.expires_at(until);
    stream_.async_connect(addresses, [&](const beast::error_code& ec, const tcp::endpoint&) { result = ec; });
    Run();
    if (result)
        Fail("connecting to " + endpoint.host, result);
}

void Connection::Send(PostRequest& request)
{
    beast::error_code result;
    stream_.expires_at(Bound(limits_.silence));
    http::async_write(stream_, request, [&](const beast::error_code& ec, std::size_t) { result = ec; });
    Run();
    if (result)
        Fail("sending the request", result);
}

std::size_t Connection::Fill(std::span<char> room)
{
    beast::error_code result;
    std::size_t got = 0;
    stream_.expires_at(Bound(limits_.silence));
    stream_.async_read_some(asio::buffer(room.data(), room.size()), [&](const beast::error_code& ec, std::size_t n) {
        result = ec;
        got = n;
    });
    Run();
    if (result == asio::error::eof)
        return 0;
    if (result)
        Fail("reading the reply", result);
    return got;
}

}  // namespace net::detail
