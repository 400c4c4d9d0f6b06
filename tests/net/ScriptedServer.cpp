#include "ScriptedServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("scripted server: ") + what);
}

// The value of "Content-Length" in a request head, 0 when it has none.
std::size_t ContentLength(std::string_view head)
{
    std::string lower(head);
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return static_cast<std::size_t>(std::stoull(lower.substr(at + 17)));
}

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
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
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<ScriptedReply> replies, unsigned short port) : replies_(std::move(replies))
{
    Check(!replies_.empty(), "no replies");
    Check(::pipe2(stopPipe_, O_CLOEXEC) == 0, "pipe");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(listener_ >= 0, "socket");
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    Check(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    Check(::listen(listener_, 16) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    ::write(stopPipe_[1], "x", 1);
    thread_.join();
    for (const int fd : held_)
        ::close(fd);
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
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
    pollfd stop{stopPipe_[0], POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

void ScriptedServer::Serve()
{
    for (;;) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN))
            return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const bool earlierClosed = std::all_of(held_.begin(), held_.end(), PeerClosed);
        std::string request;
        std::size_t headEnd = std::string::npos;
        char chunk[65536];
        for (;;) {
            if (headEnd == std::string::npos)
                headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos
                && request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd + 2)))
                break;
            pollfd readable[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(readable, 2, -1) < 0 || (readable[1].revents & POLLIN))
                break;
            const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            request.append(chunk, static_cast<std::size_t>(got));
        }
        std::size_t index;
        {
            const std::lock_guard lock(mutex_);
            earlierClosed_.push_back(earlierClosed);
            requests_.push_back(request);
            index = std::min(requests_.size(), replies_.size()) - 1;
        }
        Answer(connection, replies_[index]);
    }
}

void ScriptedServer::Answer(int connection, const ScriptedReply& reply)
{
    bool sent = SendAll(connection, reply.bytes);
    while (sent && reply.trickle.count() > 0) {
        pollfd stop{stopPipe_[0], POLLIN, 0};
        if (::poll(&stop, 1, static_cast<int>(reply.trickle.count())) != 0)
            break;
        sent = SendAll(connection, "a");
    }
    while (sent && !reply.repeated.empty() && !Stopping())
        sent = SendAll(connection, reply.repeated);
    switch (reply.then) {
    case ScriptedReply::Then::Close:
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
        break;
    case ScriptedReply::Then::KeepOpen:
        held_.push_back(connection);
        break;
    case ScriptedReply::Then::Reset: {
        const linger abort{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(connection);
        break;
    }
    }
}
