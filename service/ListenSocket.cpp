/*
 * Accepts a passed descriptor only after the environment and then the socket itself have been
 * checked. TakeListenSocket copies the variables, removes them, and asks the kernel about the
 * descriptor through IsListeningStream.
 */
#include "service/ListenSocket.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace service {
namespace {

// The first descriptor systemd passes, after the standard streams.
constexpr int FirstPassed = 3;

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool IsListeningStream(int descriptor)
{
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    // getsockopt writes the size of its result into length, so it is set afresh for the second
    // call.
    length = sizeof listening;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

}  // namespace

std::optional<int> TakeListenSocket()
{
    const std::string pid = std::to_string(::getpid());
    const std::string forPid = Variable("LISTEN_PID");
    const std::string count = Variable("LISTEN_FDS");
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    // An unset LISTEN_PID reads as an empty string, which equals no process id, so a start without
    // systemd's socket ends here.
    if (forPid != pid)
        return std::nullopt;
    if (count != "1")
        throw std::runtime_error("systemd passed " + count + " sockets; its socket unit gives one");
    if (!IsListeningStream(FirstPassed))
        throw std::runtime_error("the socket systemd passed is not a listening stream socket");
    return FirstPassed;
}

}  // namespace service
