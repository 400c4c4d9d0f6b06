/*
 * Gathers what arrives on a socket until the blank line ending the head, then until the announced
 * body is complete, or until the peer closes or fails.
 */
#include "bench/support/RequestDrain.h"

#include <cstdlib>
#include <string>
#include <sys/socket.h>

namespace bench {

void ReadRequest(int fd)
{
    std::string request;
    char chunk[65536];
    std::size_t want = std::string::npos;
    while (want == std::string::npos || request.size() < want) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        request.append(chunk, static_cast<std::size_t>(got));
        const std::size_t end = request.find("\r\n\r\n");
        if (want == std::string::npos && end != std::string::npos) {
            const std::size_t at = request.find("Content-Length: ");
            // With the blank line at 96 and a length of 20, want is 96 + 4 + 20 = 120.
            want = end + 4 + (at < end ? std::strtoull(request.c_str() + at + 16, nullptr, 10) : 0);
        }
    }
}

}  // namespace bench
