/*
 * Gathers bytes from a connection until they hold one HTTP request. Each round looks for the blank
 * line that ends the head, takes the body length from the head, and receives more only while bytes
 * are lacking.
 */
#include "tests/net/RequestReading.h"

#include <algorithm>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>

#include "rtl/AsciiText.h"

namespace {

// The value of "Content-Length" in a request head, its line end included; 0 without one.
std::size_t ContentLength(std::string_view head)
{
    // The leading CR LF lets the name match only at the start of a header line, not inside another
    // value.
    constexpr std::string_view Name = "\r\ncontent-length:";
    std::string lower(head);
    std::ranges::transform(lower, lower.begin(), rtl::AsciiLower);
    const std::size_t at = lower.find(Name);
    if (at == std::string::npos)
        return 0;
    const std::size_t valueStart = at + Name.size();
    const std::string_view value
        = std::string_view(head).substr(valueStart, head.find("\r\n", valueStart) - valueStart);
    return rtl::DecimalNumber<std::size_t>(rtl::TrimBytes(value)).value_or(0);
}

}  // namespace

std::string ReadRequest(int connection, int stop, std::chrono::milliseconds pause)
{
    std::string request;
    std::size_t headEnd = std::string::npos;
    char chunk[65536];
    for (;;) {
        if (headEnd == std::string::npos)
            headEnd = request.find("\r\n\r\n");
        // The + 2 keeps the last header's line end, which ContentLength looks for. A head ending
        // at 50 with length 5 is complete at 50 + 4 + 5 = 59 bytes.
        if (headEnd != std::string::npos
            && request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd + 2)))
            return request;
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        pollfd readable[2] = {{connection, POLLIN, 0}, {stop, POLLIN, 0}};
        // The wait has no time limit; stop is looked at before the connection, so it wins when
        // both are readable.
        if (::poll(readable, 2, -1) < 0 || (readable[1].revents & POLLIN))  // poll passes over a stop of -1
            return request;
        const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0)
            return request;
        request.append(chunk, static_cast<std::size_t>(got));
    }
}
