// Answers every connection on a loopback port with one fixed 200 reply of SIZE bytes and closes.
// Prints the port it listens on, then serves until killed.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/support/RequestDrain.h"

int main(int argc, char** argv)
{
    // Without an argument the body is 50 << 20 = 52,428,800 bytes; text that does not start with a
    // number parses as 0 and gives an empty body.
    const std::size_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50u << 20;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(size)
        + "\r\n\r\n" + std::string(size, 'x');
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still zero from the initialisation, so bind takes a free port of the system's
    // choosing, which getsockname reads back below.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        std::perror("bench_send_server");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%u\n", ntohs(address.sin_port));
    // The loop below never ends, so a port number left in the buffer of a piped stdout would never
    // reach the caller.
    std::fflush(stdout);
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        bench::ReadRequest(fd);
        std::size_t sent = 0;
        // send may take only part of the reply, so it resumes at sent; MSG_NOSIGNAL turns a client
        // that has gone into an error that ends this loop, not a signal that ends the process.
        while (sent < reply.size()) {
            const ssize_t put = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += static_cast<std::size_t>(put);
        }
        shutdown(fd, SHUT_WR);
        close(fd);
    }
}
