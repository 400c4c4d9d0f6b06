#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace http = boost::beast::http;

// A plain TCP connection to a server on loopback, for writing raw request bytes and reading
// replies one by one. Given a bound, each read waits no longer for the server, so that a server
// that never answers fails the test instead of holding it.
class ServiceConnection {
public:
    explicit ServiceConnection(unsigned short port, std::optional<std::chrono::milliseconds> bound = std::nullopt);

    void Send(std::string_view bytes);
    // Reads one whole reply; throws boost::system::system_error when the connection ends first, or
    // the bound passes.
    http::response<http::string_body> Read();
    // Reads the head of the reply to a HEAD request, which has no body whatever it declares.
    http::response<http::string_body> ReadHeadReply();
    // Whether the server has closed its side: the next read ends without a byte.
    bool ClosedByServer();

private:
    // Runs the read started until it completes or the bound passes, which cancels it.
    void AwaitRead();

    boost::asio::io_context context_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
    std::optional<std::chrono::milliseconds> bound_;
};

// The head that the window's client sends before a body: HTTP/1.0, keep-alive, no Content-Type.
std::string ClientRequest(std::string_view body);
// A methodCall of fetchAddressByPostcode with one string parameter, escaped as it must be.
std::string LookupCall(std::string_view postcode);

struct Member {
    std::string name;
    std::string type;
    std::string text;
    bool operator==(const Member&) const = default;
};
using Struct = std::vector<Member>;
inline void PrintTo(const Member& member, std::ostream* out)
{
    *out << member.name << '=' << member.type << ':' << member.text;
}

// The structs of the array in a methodResponse's param; nullopt when the reply has no such array.
std::optional<std::vector<Struct>> ReadArrayOfStructs(std::string_view reply);
// The fault's struct of a methodResponse; nullopt when the reply holds no fault.
std::optional<Struct> ReadFault(std::string_view reply);
