#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <gtest/gtest.h>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/ServiceClient.h"
#include "tests/service/ServiceProcess.h"

namespace {

using namespace std::chrono_literals;
using Options = std::vector<std::string>;

constexpr int Restarts = 10;
constexpr std::size_t Clients = 8;
// Requests answered by each process before it is stopped.
constexpr std::size_t RequestsBetween = 200;

// A lookup whose client closes the connection after the reply.
std::string PerCallRequest()
{
    const std::string body = LookupCall("1010047");
    return "POST /service/xmlrpc/ HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Clients that post the lookup of 1010047 back to back until destroyed, and count every request:
// half open a connection per call, half keep theirs alive as the window's client asks, opening a
// new one only where a reply closes it. A request is lost when its address does not come back,
// whatever the reason: a reset, a connection closed before its reply, a refused connect.
class LookupClients {
public:
    explicit LookupClients(unsigned short port)
    {
        for (std::size_t i = 0; i < Clients; ++i)
            threads_.emplace_back(
                [this, port, keepsAlive = i % 2 == 1](const std::stop_token& stop) { Post(port, keepsAlive, stop); });
    }

    // Lets each client finish the request it is on, and stops them.
    void Stop() { threads_.clear(); }
    std::size_t Sent() const { return sent_; }
    std::size_t Lost() const { return lost_; }

private:
    void Post(unsigned short port, bool keepsAlive, const std::stop_token& stop)
    {
        const std::string request = keepsAlive ? ClientRequest(LookupCall("1010047")) : PerCallRequest();
        std::optional<ServiceConnection> connection;
        while (!stop.stop_requested()) {
            bool answered = false;
            try {
                if (!connection)
                    connection.emplace(port);
                connection->Send(request);
                const auto reply = connection->Read();
                const auto addresses = ReadArrayOfStructs(reply.body());
                answered = reply.result() == http::status::ok && addresses && addresses->size() == 1;
                if (!keepsAlive || !reply.keep_alive())
                    connection.reset();
            } catch (const std::exception&) {
                connection.reset();
            }
            ++sent_;
            if (!answered)
                ++lost_;
        }
    }

    std::atomic<std::size_t> sent_{0};
    std::atomic<std::size_t> lost_{0};
    // Last: the clients stop, and are joined, before the counts go.
    std::vector<std::jthread> threads_;
};

// Restarts as systemd makes them for a socket unit: the listening socket stays open, and each
// process in turn is handed it, and stopped with SIGTERM while the clients post. A connection the
// stopping process has not taken waits in the socket's queue for the next one.
TEST(ServiceRestartTest, LosesNoRequestOfParallelClientsAcrossRestarts)
{
    boost::asio::io_context context;
    // Declared before the socket and the service, so that on a failure the clients, whose requests
    // then end in a reset, are stopped last.
    std::optional<LookupClients> clients;
    boost::asio::ip::tcp::acceptor listening(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    std::optional<ServiceProcess> service;
    const auto start = [&] { service.emplace(ServiceProcess::Limits{1024, 2}, Options{}, listening.native_handle()); };
    start();
    ASSERT_TRUE(service->WaitForPort()) << service->Log();
    clients.emplace(listening.local_endpoint().port());
    for (int restart = 0; restart < Restarts; ++restart) {
        const std::size_t before = clients->Sent();
        for (auto waited = 0ms; clients->Sent() < before + RequestsBetween; waited += 1ms) {
            ASSERT_LT(waited, 10s) << "the clients got " << clients->Sent() - before << " replies";
            std::this_thread::sleep_for(1ms);
        }
        service->Terminate();
        ASSERT_EQ(service->WaitForExit(10s), 0) << service->Log();
        start();
        ASSERT_TRUE(service->WaitForPort()) << service->Log();
    }
    clients->Stop();
    EXPECT_EQ(clients->Lost(), 0u) << "of " << clients->Sent() << " requests over " << Restarts << " restarts";
}

}  // namespace
