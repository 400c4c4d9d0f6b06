/*
 * Plays scripted replies from one server thread, which accepts a connection, reads and records its
 * request, and answers it before it accepts the next. The constructor opens the sockets and starts
 * the thread last; the destructor writes to a pipe that the thread's polls watch, then joins. The
 * mutex guards the two records that tests read meanwhile, while the held connections belong to the
 * server thread alone.
 */
#include "tests/net/ScriptedServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/net/RequestReading.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("scripted server: ") + what);
}

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE would
        // end the whole test process.
        const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool PeerClosed(int fd)
{
    char byte;
    // Peeking leaves the data in place. Only 0 means the peer ended its stream: an open, quiet
    // connection gives -1 and waiting data gives 1.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<ScriptedReply> replies, unsigned short port) : replies_(std::move(replies))
{
    // Serve takes the smaller of two counts minus 1 as its index, which would wrap round with no
    // replies.
    Check(!replies_.empty(), "no replies");
    int stopPipe[2];
    Check(::pipe2(stopPipe, O_CLOEXEC) == 0, "pipe");
    stopReading_ = Descriptor(stopPipe[0]);
    stopWriting_ = Descriptor(stopPipe[1]);
    listener_ = Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    Check(bool(listener_), "socket");
    const int yes = 1;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    Check(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    Check(::listen(listener_.get(), 16) == 0, "listen");
    // With port 0 the system picks the port at bind, so the real number is read back here.
    socklen_t length = sizeof address;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Serve uses the descriptors and replies set above, so the thread starts only now.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    ::write(stopWriting_.get(), "x", 1);
    // The byte is never read from the pipe, so every later poll sees the stop too.
    thread_.join();
}

std::string ScriptedServer::Url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> ScriptedServer::Requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<bool> ScriptedServer::EarlierClosedAtAccept() const
{
    const std::lock_guard lock(mutex_);
    return earlierClosed_;
}

bool ScriptedServer::Stopping() const
{
    pollfd stop{stopReading_.get(), POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

void ScriptedServer::Serve()
{
    for (;;) {
        pollfd waits[2] = {{listener_.get(), POLLIN, 0}, {stopReading_.get(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN))
            return;
        Descriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection)
            continue;
        // Taken before the request is read, to show the state at accept. With nothing held, as for
        // the first connection, it is true.
        const bool earlierClosed
            = std::all_of(held_.begin(), held_.end(), [](const Descriptor& held) { return PeerClosed(held.get()); });
        std::string request = ReadRequest(connection.get(), stopReading_.get());
        std::size_t index;
        {
            const std::lock_guard lock(mutex_);
            earlierClosed_.push_back(earlierClosed);
            requests_.push_back(std::move(request));
            // With three replies, requests one to four take indexes 0, 1, 2 and 2.
            index = std::min(requests_.size(), replies_.size()) - 1;
        }
        Answer(std::move(connection), replies_[index]);
    }
}

void ScriptedServer::Answer(Descriptor connection, const ScriptedReply& reply)
{
    bool sent = SendAll(connection.get(), reply.bytes);
    while (sent && reply.trickle.count() > 0) {
        pollfd stop{stopReading_.get(), POLLIN, 0};
        // The poll doubles as the interval timer: 0 means the interval passed, anything else ends
        // the trickle.
        if (::poll(&stop, 1, static_cast<int>(reply.trickle.count())) != 0)
            break;
        sent = SendAll(connection.get(), "a");
    }
    while (sent && !reply.repeated.empty() && !Stopping())
        sent = SendAll(connection.get(), reply.repeated);
    switch (reply.then) {
    case ScriptedReply::Then::Close:
        ::shutdown(connection.get(), SHUT_WR);
        break;
    case ScriptedReply::Then::KeepOpen:
        held_.push_back(std::move(connection));
        break;
    case ScriptedReply::Then::Reset: {
        // Lingering for zero seconds makes the close drop unsent data and send a reset instead of
        // an orderly end.
        const linger abort{1, 0};
        ::setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
    }
    }
}
