#pragma once

#include "service/ConnectionSlots.h"
#include "service/EventLog.h"
#include "service/IdleSessions.h"
#include "service/RequestHandler.h"
#include "service/ServiceOptions.h"
#include "service/StopState.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace service {

using tcp = boost::asio::ip::tcp;

// Makes the handler of one event loop, which is then called from that loop's thread only.
using HandlerFactory = std::function<RequestHandler()>;
// Where the server listens: an address it binds, or a listening socket it is handed (and then owns).
using Listener = std::variant<tcp::endpoint, tcp::acceptor::native_handle_type>;

// An HTTP/1.x server on a pool of single-threaded event loops, each accepting from the one listening
// socket and serving what it accepted itself, so no lock is taken per connection or request. Requests whose head
// exceeds MaxHeaderSize get 431, those whose body exceeds the handler's maxBodySize 413, unreadable ones 400, and the
// connection is then closed; a connection idle for IdleTimeout is dropped. An exception from any handler is logged and
// its loop goes on. At most maxConnections are open at once. When they are all open and another waits, or no
// descriptor is left to accept with, the loops close their oldest connections that have not sent a whole head (idle,
// kept alive or not yet sent a byte, or part-way through a head; see IdleSessions), up to IdleClosedAtOnce in all, and
// that loop accepts again at once;
// when there are none, or accepting fails otherwise, that loop's accepting pauses, longer each time up to MaxPause,
// instead of spinning, and new connections wait in the listening queue. Memory that a burst of connections left free
// is given back to the system.
class HttpServer {
public:
    static constexpr std::size_t MaxHeaderSize = 8 * 1024;
    static constexpr std::chrono::seconds IdleTimeout{30};
    static constexpr std::chrono::milliseconds FirstPause{1};
    static constexpr std::chrono::milliseconds MaxPause{100};
    static constexpr std::size_t IdleClosedAtOnce = 32;
    // Connections the kernel holds for accepting. A longer queue only makes a new client wait
    // behind more of a flood's connections; past it, the client's connect is retried.
    static constexpr int ListenBacklog = 511;
    // How often the free memory is looked at, and how many connections must have closed since the
    // last look for it to be given back.
    static constexpr std::chrono::seconds TrimInterval{1};
    static constexpr std::size_t TrimAfterClosed = 256;
    // How long Stop waits for the answers still owed.
    static constexpr std::chrono::seconds StopTimeout{1};
    // The open-file limit must hold each loop's own descriptors (its epoll set, wake-up event,
    // timer and its copy of the listening socket) and the spare ones: the listener, the standard streams, main's signal
    // loop, a few connections.
    static constexpr std::size_t DescriptorsPerLoop = 4;
    static constexpr std::size_t SpareDescriptors = 16;

    // Binds and listens at once, or takes the listening socket given (throws
    // boost::system::system_error when it cannot), then serves on
    // `threads` threads, each with a handler of its own, until destroyed; when the process may run
    // on as many processors as there are threads, each keeps to one of them. Port 0 takes an
    // ephemeral port; see Port(). Throws std::runtime_error when the process's open-file limit
    // cannot hold the loops' own descriptors and SpareDescriptors. Before the loops start, the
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
    // Stops accepting and closes the connections kept alive between requests; then waits, up to
    // StopTimeout, until every request under way, and the first request of every connection
    // already taken, is answered and its connection closed. Called from another thread than
    // the loops', once.
    void Stop();
    // Stops accepting, drops open connections and joins the threads.
    ~HttpServer();

    unsigned short Port() const { return LocalEndpoint().port(); }
    tcp::endpoint LocalEndpoint() const { return endpoint_; }

private:
    struct Loop {
        // Outlives the context, whose pending operations hold the sessions listed here.
        IdleSessions idle;
        // The connections this loop serves; no bound of its own, the server's slots bound them.
        ConnectionSlots connections{std::numeric_limits<std::size_t>::max()};
        boost::asio::io_context context{1};
        RequestHandler handler;
        // This loop's descriptor of the one listening socket: whichever loop is woken first takes
        // the connection, so accepting is spread as the loops are free.
        std::optional<tcp::acceptor> acceptor;
        boost::asio::steady_timer retry{context};
        std::chrono::milliseconds pause = FirstPause;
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
