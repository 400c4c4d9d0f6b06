#include "net/detail/Connection.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <string>
#include <vector>

#include "net/HttpError.h"
#include "net/detail/Resolve.h"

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

// The reader's callback captures this, so the object must keep its address; the deleted copy
// operations rule out moves too.
Connection::Connection(asio::io_context& context, Limits limits)
    : context_(context),
      limits_(limits),
      stream_(context),
      reader_([this](std::span<char> room) { return Fill(room); })
{
}

Connection::~Connection()
{
    // Errors are dropped because a destructor must not throw, and the socket may never have
    // connected.
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
}

void Connection::Run()
{
    // A context that has run out of work stays stopped, and run would return at once without the
    // restart. Handlers write to their caller's locals, so run has to finish before those go.
    context_.restart();
    context_.run();
}

Connection::Clock::time_point Connection::Bound(std::chrono::milliseconds wait) const
{
    // With a wait of 30 s and 5 s left to the deadline, the step gets 5 s.
    return std::min(Clock::now() + wait, limits_.deadline);
}

void Connection::Open(const Endpoint& endpoint)
{
    // Taken once for both stages: time spent resolving is lost to connecting.
    const Clock::time_point until = Bound(limits_.connect);
    // An IPv6 address is written in brackets in an address, without them for the resolver.
    const bool bracketed = endpoint.host.starts_with('[') && endpoint.host.ends_with(']');
    const std::string host = bracketed ? endpoint.host.substr(1, endpoint.host.size() - 2) : endpoint.host;
    const std::vector<tcp::endpoint> addresses = Resolve(host, endpoint.port, until);

    beast::error_code result;
    stream_.expires_at(until);
    stream_.async_connect(addresses, [&](const beast::error_code& ec, const tcp::endpoint&) { result = ec; });
    Run();
    if (result)
        Fail("connecting to " + endpoint.host, result);
}

void Connection::Send(PostRequest& request)
{
    // Written a step at a time, each step bounded by the silence bound: a peer that takes the
    // request slowly but steadily is waited for, up to the exchange's own bound.
    http::serializer<true, http::span_body<const char>> serializer(request);
    beast::error_code result;
    while (!result && !serializer.is_done()) {
        stream_.expires_at(Bound(limits_.silence));
        http::async_write_some(stream_, serializer, [&](const beast::error_code& ec, std::size_t) { result = ec; });
        Run();
    }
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
    // The peer's end of stream is reported as 0 bytes, not as a failure.
    if (result == asio::error::eof)
        return 0;
    if (result)
        Fail("reading the reply", result);
    return got;
}

}  // namespace net::detail
