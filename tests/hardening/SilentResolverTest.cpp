#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/HttpError.h"
#include "net/IdHTTP.h"
#include "tests/support/Descriptor.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// A name server on 127.0.0.1:53 of the test's network namespace that takes every query and
// answers none, named by a resolv.conf of its own over the system's, for the scope. The
// resolver waits 25 s for each of two attempts. The test runs in a mount namespace of its own
// (unshare -m), so the resolv.conf goes with it.
class SilentNameServer {
public:
    SilentNameServer() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        // Never over the system's own resolv.conf: only as the root of a user namespace of its
        // own, whose mounts can reach no mount namespace but the ones it made.
        std::ifstream uidMap("/proc/self/uid_map");
        std::string inside, outside, count;
        uidMap >> inside >> outside >> count;
        if (count == "4294967295")
            throw std::runtime_error("run in namespaces of its own (unshare -rnm)");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(53);
        if (::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot take port 53 of the loopback");
        dir_.Write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:25 attempts:2\n");
        if (::mount((dir_ / "resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error("cannot mount a resolv.conf over /etc/resolv.conf");
    }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;
    ~SilentNameServer() { ::umount2("/etc/resolv.conf", MNT_DETACH); }

private:
    TempDir dir_;
    Descriptor socket_;
};

// The resolver cannot be interrupted, so the send stops waiting for it at the connect bound,
// as it does for a connect that is not answered.
TEST(SilentNameServer, TheSendEndsAtTheConnectBound)
{
    const SilentNameServer nameServer;
    TIdHTTP client;
    client.ConnectTimeout = 1s;
    TMemoryStream request;
    request.Write("<methodCall/>");
    TMemoryStream response;
    const auto start = std::chrono::steady_clock::now();
    try {
        client.Post(u"http://lookup.example.org/service/xmlrpc/", request, response);
        ADD_FAILURE() << "the send succeeded";
    } catch (const EHttpError& error) {
        EXPECT_EQ(error.Message(), u"resolving lookup.example.org: timed out");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(response.Size(), 0u);
}

}  // namespace
