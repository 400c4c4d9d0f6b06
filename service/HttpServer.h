#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "service/ConnectionSlots.h"
#include "service/EventLog.h"
#include "service/ReplyDate.h"
#include "service/RequestHandler.h"
#include "service/ServiceOptions.h"
#include "service/StopState.h"
#include "service/WaitingSessions.h"

namespace service {

using tcp = boost::asio::ip::tcp;

// Makes the handler of one event loop, which is then called from that loop's thread only.
using HandlerFactory = std::function<RequestHandler()>;
// Where the server listens: an address it binds, or a listening socket it is handed (and then owns).
using Listener = std::variant<tcp::endpoint, tcp::acceptor::native_handle_type>;

// An HTTP/1.x server on a pool of single-threaded event loops, each accepting from the one listening
// socket and serving what it accepted itself, so no lock is taken per connection or request. Requests whose head
// exceeds MaxHeadSize get 431, those whose body exceeds the handler's maxBodySize 413, unreadable ones 400, and the
// connection is then closed; a connection whose next request has not come whole within MaxRequestTime, or whose
// request's body makes no progress for MaxBodySilence, is dropped. An exception from any handler is logged and
// its loop goes on. At most maxConnections are open at once. When they are all open and another waits, or no
// descriptor is left to accept with, the loops close their oldest connections that wait for the peer's request (idle,
// kept alive or not yet sent a byte, part-way through a head, or a body stalled; see WaitingSessions), up to
// MaxClosedAtOnce in all, and that loop accepts again at once;
// when there are none, or accepting fails otherwise, that loop's accepting pauses, longer each time up to MaxPause,
// instead of spinning, and new connections wait in the listening queue. Memory that a burst of connections left free
// is given back to the system, every loop's arena's.
class HttpServer {
public:
    static constexpr std::size_t MaxHeadSize = 8 * 1024;
    // The longest a connection waits for its next request and reads it, head and body.
    static constexpr std::chrono::seconds MaxRequestTime{30};
    // The longest wait between two reads of a request's body.
    static constexpr std::chrono::seconds MaxBodySilence{10};
    static constexpr std::chrono::milliseconds FirstPause{1};
    static constexpr std::chrono::milliseconds MaxPause{100};
    static constexpr std::size_t MaxClosedAtOnce = 32;
    // Connections the kernel holds for accepting. A longer queue only makes a new client wait
    // behind more of a flood's connections; past it, the client's connect is retried.
    static constexpr int ListenBacklog = 511;
    // How often the free memory is looked at, and how many connections must have closed since the
    // last look for it to be given back.
    static constexpr std::chrono::seconds TrimInterval{1};
    static constexpr std::size_t TrimAfterClosed = 256;
    // A block freed at least this large makes the allocator cut the free end of its arena.
    static constexpr std::size_t ArenaCutSize = 64 * 1024;
    // How many records of its reactor a loop makes at once, ahead of its connections.
    static constexpr std::size_t ReactorRecordsAtOnce = 256;
    // How long Stop waits for the answers still owed.
    static constexpr std::chrono::seconds MaxStopTime{1};
    // How long a connection kept alive between requests is given, once the server stops, to send
    // its next request, which is answered and the connection closed after it. A client may be
    // sending it as the stop comes, so the connection is not closed under it at once; one that
    // sends nothing for this long is closed, where no byte of a request has come.
    static constexpr std::chrono::milliseconds KeptAliveGrace{500};
    // The open-file limit must hold each loop's own descriptors (its epoll set, wake-up event,
    // timer and its copy of the listening socket) and the spare ones: the listener, the standard streams, main's signal
    // loop, a few connections.
    static constexpr std::size_t DescriptorsPerLoop = 4;
    static constexpr std::size_t SpareDescriptors = 16;

    // Binds and listens at once, or takes the listening socket given (throws
    // boost::system::system_error when it cannot), then serves on
    // `threads` threads, each with a handler of its own, until destroyed; on fewer when the
    // process's open-file limit would leave their own descriptors more than half of what it holds
    // past SpareDescriptors (see Loops()); when the process may run on as many processors as there
    // are loops, each keeps to one of them. Port 0 takes an
    // ephemeral port; see Port(). Throws std::runtime_error when the limit
    // cannot hold one loop's own descriptors and SpareDescriptors. Before the loops start, the
    // process's descriptor table is grown to hold those and maxConnections (as far as the limit
    // goes), so that it does not grow, holding up every accepting loop, under a burst of connections.
    HttpServer(const Listener& listener, std::size_t threads, const HandlerFactory& makeHandler, EventLog& log,
        std::size_t maxConnections = DefaultMaxConnections);
    HttpServer(const tcp::endpoint& endpoint, std::size_t threads, const HandlerFactory& makeHandler, EventLog& log,
        std::size_t maxConnections = DefaultMaxConnections)
        : HttpServer(Listener(endpoint), threads, makeHandler, log, maxConnections)
    {
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    // Stops accepting, and leaves the connections not yet taken in the listening queue (for the next
    // process, where the socket was handed over); then waits, up to MaxStopTime, until every request
    // under way, the first request of every connection already taken, and the next request of every
    // connection kept alive that comes within KeptAliveGrace, is answered and its connection closed.
    // Called from another thread than the loops', once.
    void Stop();
    // Stops accepting, drops open connections and joins the threads.
    ~HttpServer();

    unsigned short Port() const { return LocalEndpoint().port(); }
    // How many event loops serve.
    std::size_t Loops() const { return loops_.size(); }
    tcp::endpoint LocalEndpoint() const { return endpoint_; }

private:
    struct Loop {
        // Outlives the context, whose pending operations hold the sessions listed here.
        WaitingSessions waiting;
        // The connections this loop serves; no bound of its own, the server's slots bound them.
        ConnectionSlots connections{std::numeric_limits<std::size_t>::max()};
        boost::asio::io_context context{1};
        RequestHandler handler;
        // This loop's descriptor of the one listening socket: whichever loop is woken first takes
        // the connection, so accepting is spread as the loops are free.
        std::optional<tcp::acceptor> acceptor;
        boost::asio::steady_timer retry{context};
        std::chrono::milliseconds pause = FirstPause;
        ReplyDate date{context};
        // The records of its reactor made ahead for connections (see MakeReactorRecords).
        std::size_t reactorRecords = 0;
    };

    void Accept(Loop& loop);
    Loop& LeastBusy(Loop& accepting);
    void Serve(Loop& loop, tcp::socket socket, ConnectionSlots::Slot slot, ConnectionSlots::Slot onLoop);
    void AwaitSlot(Loop& loop);
    void MakeRoom(Loop& loop);
    void PauseAccepting(Loop& loop);
    void TrimLater();
    void Run(boost::asio::io_context& context);

    EventLog& log_;
    StopState stop_;
    ConnectionSlots slots_;
    // How many loops' acceptors hold the slot of the connection they take next.
    std::atomic<std::size_t> acceptorsWithRoom_{0};
    std::atomic<bool> makingRoom_{false};
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning_;
    tcp::endpoint endpoint_;
    boost::asio::steady_timer trim_;
    std::vector<std::jthread> threads_;
};

}  // namespace service
