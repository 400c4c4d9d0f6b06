#include "tests/service/ServiceProcess.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "service/HttpServer.h"
#include "service/WaitingSessions.h"
#include "tests/service/ServiceClient.h"
#include "tests/support/AddressSanitizer.h"
#include "tests/support/NamedRow.h"

namespace {

using service::HttpServer;
using namespace std::chrono_literals;

const ServiceProcess::Limits Roomy{1024, 2};

std::vector<std::string> LinesWith(const std::string& log, std::string_view part)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    return lines;
}

bool Answers(ServiceConnection& connection)
{
    connection.Send(ClientRequest(LookupCall("1010047")));
    const auto addresses = ReadArrayOfStructs(connection.Read().body());
    return addresses && addresses->size() == 1;
}

// Connections that the service has to accept, or leave waiting, and that send `sent` and no more:
// nothing, so they stay idle, or part of a request, so they are not.
class HeldConnections {
public:
    HeldConnections(unsigned short port, std::size_t count, std::string_view sent)
    {
        for (std::size_t i = 0; i < count; ++i) {
            auto& socket = sockets_.emplace_back(context_);
            socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
            boost::asio::write(socket, boost::asio::buffer(sent));
        }
    }

private:
    boost::asio::io_context context_;
    std::vector<boost::asio::ip::tcp::socket> sockets_;
};

// A flood of `count` connections that have each sent `sent`, on a thread of its own: each that the
// service closes is opened again at once and sends it again, as an attacker's would be, so that
// the service never has its descriptors to itself.
class ReopenedConnections {
public:
    ReopenedConnections(unsigned short port, std::size_t count, std::string_view sent)
        : endpoint_(boost::asio::ip::make_address("127.0.0.1"), port),
          sent_(sent)
    {
        for (std::size_t i = 0; i < count; ++i)
            Open();
        thread_ = std::jthread([this] { context_.run(); });
    }
    ReopenedConnections(const ReopenedConnections&) = delete;
    ReopenedConnections& operator=(const ReopenedConnections&) = delete;
    ~ReopenedConnections() { context_.stop(); }

    // How many the service has closed so far.
    std::size_t Closed() const { return closed_; }

private:
    struct Held {
        explicit Held(boost::asio::io_context& context) : socket(context), retry(context) {}
        boost::asio::ip::tcp::socket socket;
        boost::asio::steady_timer retry;
        std::array<char, 512> read{};
    };

    void Open()
    {
        const auto held = std::make_shared<Held>(context_);
        held->socket.async_connect(endpoint_, [this, held](boost::system::error_code error) {
            if (error) {
                // Refused while the listening queue is full: tried again a moment later.
                held->retry.expires_after(10ms);
                return held->retry.async_wait([this, held](boost::system::error_code) { Open(); });
            }
            boost::asio::async_write(
                held->socket, boost::asio::buffer(sent_), [this, held](boost::system::error_code written, std::size_t) {
                    if (written)
                        return Reopen();
                    Drain(held);
                });
        });
    }

    // Reads and drops what the service sends, until it closes the connection.
    void Drain(const std::shared_ptr<Held>& held)
    {
        held->socket.async_read_some(
            boost::asio::buffer(held->read), [this, held](boost::system::error_code error, std::size_t) {
                if (error)
                    return Reopen();
                Drain(held);
            });
    }

    void Reopen()
    {
        ++closed_;
        Open();
    }

    boost::asio::io_context context_;
    boost::asio::ip::tcp::endpoint endpoint_;
    std::string sent_;
    std::atomic<std::size_t> closed_{0};
    std::jthread thread_;
};

TEST(ServiceProcessTest, LogsStartRefusalsAndStopAsJournalLines)
{
    ServiceProcess service(Roomy);
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    for (int i = 0; i < 20; ++i) {
        for (const char* request : {"HELLO\r\n\r\n", "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"}) {
            ServiceConnection connection(*port);
            connection.Send(request);
            EXPECT_NE(connection.Read().result(), http::status::ok) << request;
        }
    }
    service.Terminate();
    EXPECT_EQ(service.WaitForExit(10s), 0);

    const std::string log = service.Log();
    EXPECT_EQ(LinesWith(log, "<6>11 entries from").size(), 1u) << log;
    EXPECT_EQ(LinesWith(log, "<4>bad-request: ").size(), 1u) << log;
    EXPECT_EQ(LinesWith(log, "<4>not-found: /nothing").size(), 1u) << log;
    EXPECT_EQ(LinesWith(log, "<6>stopping on SIGTERM").size(), 1u) << log;
    EXPECT_EQ(LinesWith(log, "").size(), 4u) << log;
    // The journal names the program itself.
    EXPECT_EQ(LinesWith(log, "postcode-service").size(), 0u) << log;
}

// A stop answers what it owes: a request under way, the first request of a connection just taken
// and the next request of a connection kept alive, which its client may be sending as the stop
// comes, each get their reply, with the connection closed after it. A connection kept alive that
// sends nothing more is closed once it has had its time, cleanly: its client reads the end of it, not
// a reset.
TEST(ServiceProcessTest, AnswersWhatItOwesWhenStopped)
{
    ServiceProcess service(Roomy);
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    const std::string request = ClientRequest(LookupCall("1010047"));
    ServiceConnection keptAlive(*port);
    ASSERT_TRUE(Answers(keptAlive));
    ServiceConnection sendsAgain(*port);
    ASSERT_TRUE(Answers(sendsAgain));
    ServiceConnection underWay(*port);
    underWay.Send(request.substr(0, request.size() / 2));
    ServiceConnection justTaken(*port);
    // Time for the service to take both from the listening queue, which the stop closes.
    std::this_thread::sleep_for(200ms);
    service.Terminate();
    for (auto waited = 0ms; LinesWith(service.Log(), "stopping on SIGTERM").empty() && waited < 10s; waited += 10ms)
        std::this_thread::sleep_for(10ms);
    // The line comes just before the stop begins.
    std::this_thread::sleep_for(50ms);
    underWay.Send(request.substr(request.size() / 2));
    justTaken.Send(request);
    sendsAgain.Send(request);
    for (ServiceConnection* owed : {&underWay, &justTaken, &sendsAgain}) {
        const auto reply = owed->Read();
        const auto addresses = ReadArrayOfStructs(reply.body());
        EXPECT_TRUE(addresses && addresses->size() == 1) << reply.body();
        EXPECT_FALSE(reply.keep_alive());
        EXPECT_TRUE(owed->ClosedByServer());
    }
    EXPECT_TRUE(keptAlive.ClosedByServer());
    EXPECT_EQ(service.WaitForExit(10s), 0) << service.Log();
}

// Requests written, pipelined, without a reply read, until the socket takes no more: the service's
// replies back up until it stops reading them.
void SendUnreadRequests(boost::asio::ip::tcp::socket& socket)
{
    const std::string request = ClientRequest(LookupCall("1010047"));
    std::string requests;
    while (requests.size() < 64 * 1024)
        requests += request;
    for (int i = 0; i < 1024; ++i)
        if (::send(socket.native_handle(), requests.data(), requests.size(), MSG_DONTWAIT | MSG_NOSIGNAL) <= 0)
            return;
}

// Asked to stop, the service ends within its drain time whatever its loops are doing at that
// moment: answering a stream of clients, refusing hostile heads, waiting for the rest of a head,
// or writing replies that their peer does not read.
TEST(ServiceProcessTest, StopsWithinItsDrainTimeWhateverItsLoopsAreDoing)
{
    ServiceProcess service(Roomy);
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    std::atomic<int> answered = 0;
    std::jthread client([&](const std::stop_token& stop) {
        try {
            ServiceConnection connection(*port, 5s);
            while (!stop.stop_requested() && Answers(connection))
                ++answered;
        } catch (const boost::system::system_error&) {
        }
    });
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (answered < 20 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(answered, 20) << service.Log();
    const HeldConnections halfSent(*port, 4, "POST /service/xmlrpc/ HTTP/1.0\r\nContent-Le");
    const HeldConnections hostile(*port, 4, "GET / HTTP/1.1\nX: HTTP/1.1\r\n");
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket unread(context);
    unread.connect({boost::asio::ip::make_address("127.0.0.1"), *port});
    SendUnreadRequests(unread);
    std::this_thread::sleep_for(100ms);
    const auto asked = std::chrono::steady_clock::now();
    service.Terminate();
    const auto status = service.WaitForExit(HttpServer::MaxStopTime + 1s);
    EXPECT_EQ(status, 0) << service.Log();
    EXPECT_LE(std::chrono::steady_clock::now() - asked, HttpServer::MaxStopTime + 1s);
}

TEST(ServiceProcessTest, FailsAtStartWhenTheFileLimitCannotHoldOneLoop)
{
    const rlim_t limit = HttpServer::DescriptorsPerLoop + HttpServer::SpareDescriptors - 1;
    ServiceProcess service({limit, 1});
    EXPECT_EQ(service.WaitForExit(10s), 1);
    EXPECT_EQ(
        LinesWith(service.Log(), "<3>the open-file limit of " + std::to_string(limit) + " cannot hold an event loop")
            .size(),
        1u)
        << service.Log();
}

struct LoopsCase {
    const char* name;
    rlim_t descriptors;
    std::size_t processors;
    // The loops that the limit holds, whatever the processors.
    std::size_t fit;
};

class ServiceLoopsTest : public testing::TestWithParam<LoopsCase> {};

// A limit that cannot hold a loop for each processor starts the loops that it holds, leaving half
// of what is past the spare descriptors to connections, and says so in the start line.
TEST_P(ServiceLoopsTest, StartsTheLoopsItsFileLimitHolds)
{
    const std::size_t processors = std::min(GetParam().processors, ServiceProcess::UsableProcessors());
    ServiceProcess service({GetParam().descriptors, processors});
    ASSERT_TRUE(service.WaitForPort()) << service.Log();
    const std::size_t loops = std::min(processors, GetParam().fit);
    const std::string note = loops < processors ? " (of " + std::to_string(processors)
            + " processors: the open-file limit of " + std::to_string(GetParam().descriptors) + " holds no more)"
                                                : "";
    EXPECT_EQ(LinesWith(service.Log(), "; " + std::to_string(loops) + " event loops" + note + ", at most ").size(), 1u)
        << service.Log();
    ServiceConnection connection(*service.WaitForPort());
    EXPECT_TRUE(Answers(connection));
    service.Terminate();
    EXPECT_EQ(service.WaitForExit(10s), 0) << service.Log();
}

INSTANTIATE_TEST_SUITE_P(Limits, ServiceLoopsTest,
    testing::Values(LoopsCase{"SixtyFourFilesOnFifteenProcessors", 64, 15, 6},
        LoopsCase{"OneLoopInTheLeastFiles", HttpServer::DescriptorsPerLoop + HttpServer::SpareDescriptors, 2, 1},
        LoopsCase{"EveryProcessorInRoomyFiles", 1024, 15, 15}),
    test_support::RowName);

// Under systemd's usual soft limit of 1,024 files, the unit's hard one would go unused.
TEST(ServiceProcessTest, RaisesItsSoftFileLimitToTheHardOne)
{
    ServiceProcess service({4096, 1, 64});
    ASSERT_TRUE(service.WaitForPort()) << service.Log();
    EXPECT_EQ(service.DescriptorLimit(), 4096u);
}

struct DescriptorTableCase {
    const char* name;
    ServiceProcess::Limits limits;
    std::vector<std::string> options;
    // What the table holds room for at least, before any connection.
    std::size_t room;
};

using test_support::PrintTo;

class ServiceDescriptorTableTest : public testing::TestWithParam<DescriptorTableCase> {};

// Grown while the loops run, the descriptor table would hold up every loop taking a connection
// meanwhile: the service sizes it at start for its connections and its loops' own descriptors, as
// far as its file limit goes.
TEST_P(ServiceDescriptorTableTest, HoldsRoomForItsConnectionsFromTheStart)
{
    ServiceProcess service(GetParam().limits, GetParam().options);
    ASSERT_TRUE(service.WaitForPort()) << service.Log();
    EXPECT_GE(service.DescriptorTableSize(), GetParam().room);
}

INSTANTIATE_TEST_SUITE_P(Limits, ServiceDescriptorTableTest,
    testing::Values(DescriptorTableCase{"TheCapWithinTheFileLimit", Roomy, {"--max-connections", "600"},
                        600 + 2 * HttpServer::DescriptorsPerLoop + HttpServer::SpareDescriptors},
        DescriptorTableCase{"TheFileLimitWithinTheCap", {600, 2}, {}, 600}),
    test_support::RowName);

class ServiceProcessorsTest : public testing::TestWithParam<std::size_t> {};

// Given a processor for each of its loops, the service keeps each loop to one of its own. Moved,
// all its threads, to one other processor (as taskset or a narrowed CPUAffinity= of a running unit
// does), it answers on every loop as before, on the connections it kept and on new ones.
TEST_P(ServiceProcessorsTest, AnswersOnEveryLoopWhereverItsProcessorsAreMoved)
{
    const std::size_t processors = std::min(GetParam(), ServiceProcess::UsableProcessors());
    ServiceProcess service({1024, processors});
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    const auto started = service.ThreadProcessors();
    const std::set<std::string> loopsOn(started.begin() + 1, started.end());
    ASSERT_EQ(started.size(), processors + 1) << service.Log();
    EXPECT_EQ(loopsOn.size(), processors);
    EXPECT_TRUE(std::none_of(loopsOn.begin(), loopsOn.end(),
        [](const std::string& cpus) { return cpus.find_first_of(",-") != std::string::npos; }));

    // The loops share connections out evenly, so each serves some of these.
    std::vector<std::unique_ptr<ServiceConnection>> kept;
    for (std::size_t i = 0; i < 4 * processors; ++i) {
        kept.push_back(std::make_unique<ServiceConnection>(*port));
        EXPECT_TRUE(Answers(*kept.back()));
    }
    const std::size_t last = ServiceProcess::UsableProcessors() - 1;
    service.MoveTo(last);
    const auto moved = service.ThreadProcessors();
    EXPECT_EQ(std::set<std::string>(moved.begin(), moved.end()).size(), 1u);
    for (auto& connection : kept)
        EXPECT_TRUE(Answers(*connection));
    for (std::size_t i = 0; i < 4 * processors; ++i) {
        ServiceConnection fresh(*port);
        EXPECT_TRUE(Answers(fresh));
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, ServiceProcessorsTest, testing::Values(1, 2),
    [](const auto& info) { return "On" + std::to_string(info.param); });

// The head of a lookup and the first bytes of its body: a request under way, which the service
// does not close to make room.
std::string_view HeadAndPartOfBody(std::string_view request) { return request.substr(0, request.find("\r\n\r\n") + 8); }

// With all its connections open and each under way, the service takes no more: a new one waits in
// the listening queue while those it holds are answered, and is taken as soon as one of them ends.
TEST(ServiceProcessTest, LetsNewConnectionsWaitPastItsCap)
{
    ServiceProcess service(Roomy, {"--max-connections", "3"});
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    const std::string request = ClientRequest(LookupCall("1010047"));
    const std::string_view started = HeadAndPartOfBody(request);
    std::vector<std::unique_ptr<ServiceConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<ServiceConnection>(*port));
        held.back()->Send(started);
    }
    std::this_thread::sleep_for(100ms);
    ServiceConnection waiting(*port);
    waiting.Send(request);
    auto answered = std::async(std::launch::async, [&] {
        const auto addresses = ReadArrayOfStructs(waiting.Read().body());
        return addresses && addresses->size() == 1;
    });
    EXPECT_EQ(answered.wait_for(300ms), std::future_status::timeout)
        << "a connection past the cap was served" << service.Log();
    for (auto& connection : held) {
        connection->Send(std::string_view(request).substr(started.size()));
        EXPECT_EQ(ReadArrayOfStructs(connection->Read().body()).value_or(std::vector<Struct>{}).size(), 1u);
    }
    held.front().reset();
    ASSERT_EQ(answered.wait_for(5s), std::future_status::ready) << "the waiting connection was never taken";
    EXPECT_TRUE(answered.get());
    service.Terminate();
    EXPECT_EQ(service.WaitForExit(10s), 0) << service.Log();
    EXPECT_EQ(LinesWith(service.Log(), "<4>connections-full: all 3 connections are open").size(), 1u) << service.Log();
}

struct ExhaustionCase {
    const char* name;
    ServiceProcess::Limits limits;
    std::size_t connections;
};

class ServiceExhaustionTest : public testing::TestWithParam<ExhaustionCase> {};

// More connections than descriptors, each with a head and part of a body sent, so none may be
// closed to make room: the service keeps serving the connections it holds, spends next to no time
// on the ones it cannot take, logs the failure once, and takes new connections again as soon as
// descriptors are free.
TEST_P(ServiceExhaustionTest, WaitsForDescriptorsWithoutSpinning)
{
    if (test_support::UnderAddressSanitizer) {
        // The sanitizers' runtime opens a pipe to check memory it reports on; without a descriptor it
        // finds every object unreadable, so it cannot watch a service that has none left.
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    }
    ServiceProcess service(GetParam().limits);
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    const std::string request = ClientRequest(LookupCall("1010047"));
    const std::string_view started = HeadAndPartOfBody(request);
    ServiceConnection held(*port);
    held.Send(started);
    std::this_thread::sleep_for(100ms);
    {
        const HeldConnections busy(*port, GetParam().connections, started);
        std::this_thread::sleep_for(300ms);
        const auto before = service.CpuTime();
        std::this_thread::sleep_for(2s);
        EXPECT_LT((service.CpuTime() - before).count(), 0.1) << "seconds of CPU in 2 s without a descriptor";
        held.Send(std::string_view(request).substr(started.size()));
        EXPECT_EQ(ReadArrayOfStructs(held.Read().body()).value_or(std::vector<Struct>{}).size(), 1u);
        EXPECT_FALSE(service.WaitForExit(0ms));
    }
    ServiceConnection fresh(*port);
    EXPECT_TRUE(Answers(fresh));
    service.Terminate();
    EXPECT_EQ(service.WaitForExit(10s), 0) << service.Log();
    EXPECT_EQ(LinesWith(service.Log(), "<4>accept-failure: Too many open files").size(), 1u) << service.Log();
}

// More connections than descriptors that have sent `sent`, not a whole head, and more waiting
// behind them: the service closes them, oldest first, so that a new client with a request is
// answered at once, not after the idle time-out; the one it kept alive after answering it may be
// closed too.
void ExpectAnsweredPast(const ExhaustionCase& limits, std::string_view sent)
{
    ServiceProcess service(limits.limits);
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    ServiceConnection keptAlive(*port);
    ASSERT_TRUE(Answers(keptAlive));
    std::optional<HeldConnections> held(std::in_place, *port, limits.connections, sent);
    auto answered = std::async(std::launch::async, [&] {
        ServiceConnection fresh(*port);
        return Answers(fresh);
    });
    // Bounded far above the fraction of a second it takes, and far below the idle time-out.
    const auto waited = answered.wait_for(5s);
    held.reset();
    EXPECT_EQ(waited, std::future_status::ready) << "no answer while held connections take the files";
    EXPECT_TRUE(answered.get());
    EXPECT_FALSE(service.WaitForExit(0ms));
}

TEST_P(ServiceExhaustionTest, ClosesIdleConnectionsToTakeNewOnes)
{
    if (test_support::UnderAddressSanitizer) {
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    }
    ExpectAnsweredPast(GetParam(), "");
}

TEST_P(ServiceExhaustionTest, ClosesHalfSentHeadsToTakeNewOnes)
{
    if (test_support::UnderAddressSanitizer) {
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    }
    ExpectAnsweredPast(GetParam(), "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\n");
}

// More connections than descriptors, each with a whole head and a byte of a body it never
// finishes, beside a stream of new clients that make one call per connection: once the bodies have
// stalled they are closed to make room, oldest first, and each new client is answered at once.
TEST(ServiceProcessTest, ClosesStalledBodiesForAStreamOfNewClients)
{
    if (test_support::UnderAddressSanitizer) {
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    }
    ServiceProcess service({256, 2});
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    std::optional<HeldConnections> slow(
        std::in_place, *port, 300, "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nContent-Length: 4000\r\n\r\nx");
    // A call that does not come in time ends once the slow connections let go.
    const auto answeredWithin = [&](std::chrono::milliseconds bound) {
        auto answered = std::async(std::launch::async, [&] {
            ServiceConnection fresh(*port);
            return Answers(fresh);
        });
        if (answered.wait_for(bound) == std::future_status::ready)
            return answered.get();
        slow.reset();
        answered.wait();
        return false;
    };
    EXPECT_TRUE(
        answeredWithin(std::chrono::duration_cast<std::chrono::milliseconds>(service::WaitingSessions::StallAge) + 3s))
        << "no answer once the bodies have stalled";
    for (int call = 0; call < 50 && slow; ++call)
        EXPECT_TRUE(answeredWithin(1s)) << "call " << call;
    EXPECT_FALSE(service.WaitForExit(0ms));
}

// More half-sent heads than descriptors, each opened again as soon as the service closes it, beside
// a stream of new clients that make one call per connection, on as many loops as the limit
// holds: however fast the flood takes back what is closed, the heads it holds age past their spare
// and are closed for the clients, each of which is answered at once.
TEST(ServiceProcessTest, AnswersAStreamOfNewClientsBesideReopenedHalfSentHeads)
{
    if (test_support::UnderAddressSanitizer) {
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    }
    ServiceProcess service({256, std::min<std::size_t>(4, ServiceProcess::UsableProcessors())});
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    const ReopenedConnections flood(*port, 300, "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nContent-");
    std::this_thread::sleep_for(300ms);
    const auto answered = [&] {
        try {
            ServiceConnection fresh(*port, 1s);
            return Answers(fresh);
        } catch (const boost::system::system_error&) {
            return false;
        }
    };
    bool each = true;
    for (int call = 0; call < 200 && each; ++call) {
        each = answered();
        EXPECT_TRUE(each) << "call " << call << " not answered within 1 s";
    }
    EXPECT_GT(flood.Closed(), 0u) << "the service closed none of the heads";
    EXPECT_FALSE(service.WaitForExit(0ms));
}

INSTANTIATE_TEST_SUITE_P(Limits, ServiceExhaustionTest,
    testing::Values(ExhaustionCase{"FifteenProcessorsIn80Files", {80, 15}, 76},
        ExhaustionCase{"TwoLoopsIn256Files", {256, 2}, 300}),
    test_support::RowName);

// A flood of connections that each hold a body under way, gone, leaves its memory to the system
// again within seconds, whichever loops it was spread over.
TEST(ServiceProcessTest, GivesBackTheMemoryOfAFlood)
{
    if (test_support::UnderAddressSanitizer) {
        GTEST_SKIP() << "the sanitizers keep freed memory resident for a while";
    }
    ServiceProcess service({1024, 4});
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    {
        // Calls at once, so that every loop has answered before the service is called idle.
        std::vector<std::unique_ptr<ServiceConnection>> calls;
        for (int i = 0; i < 16; ++i)
            calls.push_back(std::make_unique<ServiceConnection>(*port));
        for (auto& call : calls)
            ASSERT_TRUE(Answers(*call));
    }
    const std::size_t idle = service.ResidentBytes();
    {
        const HeldConnections flood(
            *port, 900, "POST /service/xmlrpc/ HTTP/1.1\r\nHost: x\r\nContent-Length: 4000\r\n\r\nx");
        std::this_thread::sleep_for(500ms);
        ASSERT_GT(service.ResidentBytes(), idle + 900 * 4000) << "the flood took no memory to give back";
    }
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (service.ResidentBytes() > idle * 5 / 4 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(100ms);
    EXPECT_LE(service.ResidentBytes(), idle * 5 / 4) << "idle " << idle;
}

// Each call names an element of its own, as long as the body allows: what the parser keeps of the
// names it has met must stay within a bound in bytes, however many calls come.
TEST(ServiceProcessTest, KeepsItsMemoryUnderCallsFullOfUniqueNames)
{
    if (test_support::UnderAddressSanitizer) {
        GTEST_SKIP() << "the sanitizers keep freed memory resident for a while";
    }
    ServiceProcess service({1024, 1});
    const auto port = service.WaitForPort();
    ASSERT_TRUE(port) << service.Log();
    ServiceConnection connection(*port);
    ASSERT_TRUE(Answers(connection));
    const std::string call = LookupCall("1010047");
    const auto named = [&](int i) {
        const std::string name = "n" + std::to_string(i) + std::string(3800, 'x');
        return call.substr(0, call.find("<methodName>")) + "<" + name + "/>" + call.substr(call.find("<methodName>"));
    };
    const std::size_t before = service.ResidentBytes();
    for (int i = 0; i < 3000; ++i) {
        connection.Send(ClientRequest(named(i)));
        ASSERT_EQ(connection.Read().result(), http::status::ok) << i;
    }
    EXPECT_TRUE(Answers(connection));
    // Each name is 3.8 KB: kept, 3,000 of them would be 11 MB.
    EXPECT_LT(service.ResidentBytes(), before + 4 * 1024 * 1024);
}

}  // namespace
