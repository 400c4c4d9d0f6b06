#include "service/HttpServer.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "service/HttpSession.h"

namespace service {
namespace {

// Of the loops wanted, those that the open-file limit holds: their own descriptors take at most
// half of what the limit leaves past the spare ones, the rest being for connections; but one loop
// always, when it fits at all.
std::size_t LoopsThatFit(std::size_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    const std::size_t needed = HttpServer::DescriptorsPerLoop + HttpServer::SpareDescriptors;
    if (limit.rlim_cur < needed)
        throw std::runtime_error("the open-file limit of " + std::to_string(limit.rlim_cur)
            + " cannot hold an event loop; it takes at least " + std::to_string(needed)
            + " (ulimit -n, or LimitNOFILE= in a unit)");
    const std::size_t fit = (limit.rlim_cur - HttpServer::SpareDescriptors) / 2 / HttpServer::DescriptorsPerLoop;
    return std::clamp<std::size_t>(fit, 1, wanted);
}

// The kernel grows a process's descriptor table as descriptors are taken, doubling it; in a process
// of several threads each growth first waits for an RCU grace period, tens of milliseconds, and
// every thread that takes a descriptor meanwhile waits with it. As every loop accepts, a burst of
// connections would hold up every loop, and every answer, at each doubling. Grown once here to what
// the server may hold, before the loops start, the table does not grow under load. `any` is an
// open descriptor; the table is left as it was if it cannot grow.
void ReserveDescriptors(int any, std::size_t count)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        count = std::min<std::size_t>(count, limit.rlim_cur);
    if (count == 0)
        return;
    const int highest = ::fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(count - 1));
    if (highest >= 0)
        ::close(highest);
}

// Each socket takes a record of its loop's reactor, which the reactor keeps once made, to use
// again. Made one at a time as a flood's connections come, the records lie among the connections'
// buffers and, outliving them, hold their pages: freed, those buffers would not be given back.
// Made `count` at once, ahead of the connections that take them, they lie together. Each socket
// of the batch takes the one descriptor of /dev/null, which the reactor does not poll, and lets go
// of it at once; without a descriptor to spare, none is made.
void MakeReactorRecords(boost::asio::io_context& context, std::size_t count)
{
    const int unpolled = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (unpolled < 0)
        return;
    std::vector<tcp::socket> batch;
    batch.reserve(count);
    boost::system::error_code error;
    for (std::size_t i = 0; i < count && !error; ++i)
        batch.emplace_back(context).assign(tcp::v4(), unpolled, error);
    for (auto& socket : batch)
        if (socket.is_open())
            socket.release(error);
    ::close(unpolled);
}

// The allocator raises its thresholds for giving memory back each time it frees a block it had
// mapped apart, up to tens of megabytes (loading the table frees such blocks): a loop's arena would
// then keep its free end however large. Set, they stay: at the allocator's defaults, but the room
// an arena keeps past its end when cut, 16 KiB of each loop's rather than 128.
void KeepTrimThresholds()
{
    constexpr int Default = 128 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, Default);
    ::mallopt(M_TRIM_THRESHOLD, Default);
    ::mallopt(M_TOP_PAD, 16 * 1024);
}

// The processors the loops run on, one each, when the process may run on as many as there are
// loops: left to the scheduler, two loops busy at once may share one processor for a time slice,
// holding up every answer of one of them by milliseconds. Nothing when the counts differ (fewer
// loops, as the descriptor limit allows, or fewer processors than loops): each loop then keeps the
// process's processors.
std::vector<int> ProcessorsOfLoops(std::size_t loops)
{
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) != 0 || static_cast<std::size_t>(CPU_COUNT(&usable)) != loops)
        return {};
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &usable))
            processors.push_back(cpu);
    return processors;
}

// Keeps a thread on one processor. Should that fail (the processor just taken away), the thread
// runs where the process may, as before.
void RunOn(std::jthread& thread, int processor)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    ::pthread_setaffinity_np(thread.native_handle(), sizeof one, &one);
}

bool OutOfDescriptors(const boost::system::error_code& error)
{
    return error == boost::asio::error::no_descriptors
        || (error.category() == boost::system::system_category() && error.value() == ENFILE);
}

tcp ProtocolOf(tcp::acceptor::native_handle_type socket)
{
    int family = AF_INET;
    socklen_t length = sizeof family;
    ::getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &family, &length);
    return family == AF_INET6 ? tcp::v6() : tcp::v4();
}

tcp::acceptor OpenAcceptor(boost::asio::io_context& context, const Listener& listener)
{
    if (const auto* endpoint = std::get_if<tcp::endpoint>(&listener)) {
        tcp::acceptor acceptor(context, endpoint->protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(*endpoint);
        acceptor.listen(HttpServer::ListenBacklog);
        return acceptor;
    }
    const auto socket = std::get<tcp::acceptor::native_handle_type>(listener);
    return tcp::acceptor(context, ProtocolOf(socket), socket);
}

// Another descriptor of the same listening socket, for another loop's reactor. Each new connection
// wakes every loop waiting on it and they race to accept it: Asio's reactor registers the socket
// without EPOLLEXCLUSIVE and keeps its epoll descriptor to itself, and an epoll of our own nested in
// the loop's would not help, as the kernel counts as woken only a thread waiting on that epoll
// itself. The losers pay a wake-up and a failed accept; no connection waits for it, and the tail of
// clients that connect once per request stays near nginx's. A listening socket per loop
// (SO_REUSEPORT) would spare the race, but each would reset, as it closes, the connections queued
// on it, which a stop leaves for the next process.
tcp::acceptor ShareAcceptor(boost::asio::io_context& context, tcp::acceptor& listening)
{
    const int copy = ::fcntl(listening.native_handle(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw boost::system::system_error(errno, boost::system::system_category(), "dup");
    return tcp::acceptor(context, ProtocolOf(copy), copy);
}

}  // namespace

HttpServer::HttpServer(const Listener& listener, std::size_t threads, const HandlerFactory& makeHandler, EventLog& log,
    std::size_t maxConnections)
    : log_(log),
      slots_(maxConnections),
      loops_([&] {
          const std::size_t count = LoopsThatFit(std::max<std::size_t>(threads, 1));
          std::vector<std::unique_ptr<Loop>> loops;
          for (std::size_t i = 0; i < count; ++i) {
              loops.push_back(std::make_unique<Loop>());
              loops.back()->handler = makeHandler();
              // A socket makes the loop's reactor now, so that a lack of descriptors fails here and
              // not at the loop's first connection.
              [[maybe_unused]] const tcp::socket makesTheReactor(loops.back()->context);
          }
          return loops;
      }()),
      trim_(loops_.front()->context)
{
    KeepTrimThresholds();
    auto& first = *loops_.front();
    first.acceptor.emplace(OpenAcceptor(first.context, listener));
    ReserveDescriptors(
        first.acceptor->native_handle(), maxConnections + loops_.size() * DescriptorsPerLoop + SpareDescriptors);
    endpoint_ = first.acceptor->local_endpoint();
    for (auto& loop : loops_) {
        if (!loop->acceptor)
            loop->acceptor.emplace(ShareAcceptor(loop->context, *first.acceptor));
        keepRunning_.push_back(boost::asio::make_work_guard(loop->context));
        Accept(*loop);
    }
    TrimLater();
    // Each loop is on its processor by the time the server is made, not some moment after.
    const std::vector<int> processors = ProcessorsOfLoops(loops_.size());
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        threads_.emplace_back([this, &loop = *loops_[i]] { Run(loop.context); });
        if (!processors.empty())
            RunOn(threads_.back(), processors[i]);
    }
}

void HttpServer::Stop()
{
    stop_.stopping = true;
    const auto deadline = std::chrono::steady_clock::now() + MaxStopTime;
    // Once every acceptor is closed, and the connections taken before are counted, no connection
    // is taken any more, so the count can only fall.
    struct Closing {
        std::atomic<std::size_t> loopsLeft;
        std::promise<void> closed;
    };
    const auto closing = std::make_shared<Closing>();
    closing->loopsLeft = loops_.size();
    for (auto& loop : loops_) {
        boost::asio::post(loop->context, [this, &loop = *loop, closing] {
            boost::system::error_code ignored;
            loop.acceptor->close(ignored);
            loop.retry.cancel();
            if (&loop == loops_.front().get())
                trim_.cancel();
            loop.waiting.StopKeepingAlive();
            // An accept that succeeded at once, as the acceptor was asked, completes through the
            // loop's queue, maybe behind this: the connection it took is counted once what is queued
            // now has run. Left uncounted, it would be closed at the exit with its request unread.
            boost::asio::post(loop.context, [closing] {
                if (--closing->loopsLeft == 0)
                    closing->closed.set_value();
            });
        });
    }
    if (closing->closed.get_future().wait_until(deadline) != std::future_status::ready)
        return;
    while (stop_.open > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

HttpServer::~HttpServer()
{
    for (auto& loop : loops_)
        loop->context.stop();
    threads_.clear();
}

// A handler's exception ends only that handler (and the connection whose handler it was).
void HttpServer::Run(boost::asio::io_context& context)
{
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception& error) {
            log_.Report(Incident::HandlerFailure, error.what());
        }
    }
}

// Each loop serves the connections it accepted itself. It takes a slot before it accepts, so that
// the loops together never hold more connections than there are slots.
void HttpServer::Accept(Loop& loop)
{
    if (!loop.acceptor->is_open())
        return;
    auto slot = slots_.Take();
    if (!slot)
        return AwaitSlot(loop);
    ++acceptorsWithRoom_;
    loop.acceptor->async_accept(
        [this, &loop, slot = std::move(*slot)](boost::system::error_code error, tcp::socket socket) mutable {
            --acceptorsWithRoom_;
            if (error == boost::asio::error::operation_aborted)
                return;
            if (error) {
                log_.Report(Incident::AcceptFailure, error.message());
                return OutOfDescriptors(error) ? MakeRoom(loop) : PauseAccepting(loop);
            }
            loop.pause = FirstPause;
            Loop& server = LeastBusy(loop);
            auto onLoop = server.connections.Take();
            if (&server == &loop) {
                Serve(loop, std::move(socket), std::move(slot), std::move(*onLoop));
            } else {
                // Owed an answer from now, not only once the other loop makes its session: a stop
                // must not end while the connection is on its way there.
                ++stop_.open;
                boost::asio::post(server.context,
                    [this, &server, protocol = endpoint_.protocol(), handle = socket.release(error),
                        slot = std::move(slot), onLoop = std::move(*onLoop)]() mutable {
                        try {
                            Serve(server, tcp::socket(server.context, protocol, handle), std::move(slot),
                                std::move(onLoop));
                        } catch (const std::exception& failure) {
                            ::close(handle);
                            log_.Report(Incident::HandlerFailure, failure.what());
                        }
                        --stop_.open;
                    });
            }
            Accept(loop);
        });
}

// With every slot taken, room is made only once a connection waits to be taken, and no other
// loop holds a slot for it.
void HttpServer::AwaitSlot(Loop& loop)
{
    loop.acceptor->async_wait(tcp::acceptor::wait_read, [this, &loop](boost::system::error_code error) {
        if (error == boost::asio::error::operation_aborted)
            return;
        if (error || acceptorsWithRoom_ > 0)
            return PauseAccepting(loop);
        if (!slots_.Full())
            return Accept(loop);
        log_.Report(Incident::ConnectionsFull, "all " + std::to_string(slots_.Taken()) + " connections are open");
        MakeRoom(loop);
    });
}

// The loop that accepted serves the connection unless another holds fewer by more than one: a
// burst of connections taken by one loop is spread over all.
HttpServer::Loop& HttpServer::LeastBusy(Loop& accepting)
{
    Loop* least = &accepting;
    for (auto& loop : loops_)
        if (loop->connections.Taken() < least->connections.Taken())
            least = loop.get();
    return least->connections.Taken() + 1 < accepting.connections.Taken() ? *least : accepting;
}

void HttpServer::Serve(Loop& loop, tcp::socket socket, ConnectionSlots::Slot slot, ConnectionSlots::Slot onLoop)
{
    if (loop.connections.Taken() > loop.reactorRecords) {
        MakeReactorRecords(loop.context, ReactorRecordsAtOnce);
        loop.reactorRecords += ReactorRecordsAtOnce;
    }
    try {
        std::make_shared<HttpSession>(
            std::move(socket), std::move(slot), std::move(onLoop), loop.handler, loop.waiting, loop.date, stop_, log_)
            ->Start();
    } catch (const std::exception& failure) {
        log_.Report(Incident::HandlerFailure, failure.what());
    }
}

// Each loop closes its share of connections that wait for a request and tells the loop that could
// not accept how many, which then accepts again at once if any was closed. The tally lives on
// that loop.
void HttpServer::MakeRoom(Loop& accepting)
{
    struct Tally {
        std::size_t loopsLeft;
        std::size_t closed = 0;
    };
    // With nothing to close anywhere, the loop waits again at once: every loop waking to find
    // nothing would cost, many times a second while the files stay taken, more than the waiting
    // itself. Loops that run short at once would each close a share, more than MaxClosedAtOnce in
    // all, and among them connections just taken: one makes room while the others wait.
    if (std::all_of(loops_.begin(), loops_.end(), [](const auto& loop) { return loop->waiting.Empty(); })
        || makingRoom_.exchange(true))
        return PauseAccepting(accepting);
    const auto tally = std::make_shared<Tally>(Tally{loops_.size()});
    const std::size_t share = std::max<std::size_t>(1, MaxClosedAtOnce / loops_.size());
    for (auto& loop : loops_) {
        boost::asio::post(loop->context, [this, &waiting = loop->waiting, &accepting, tally, share] {
            const std::size_t closed = waiting.CloseOldest(share);
            boost::asio::post(accepting.context, [this, &accepting, tally, closed] {
                tally->closed += closed;
                if (--tally->loopsLeft > 0)
                    return;
                makingRoom_ = false;
                if (tally->closed == 0)
                    return PauseAccepting(accepting);
                Accept(accepting);
            });
        });
    }
}

// The connection stays queued in the backlog meanwhile; retrying at once would only fail again.
void HttpServer::PauseAccepting(Loop& loop)
{
    loop.retry.expires_after(loop.pause);
    loop.pause = std::min(loop.pause * 2, MaxPause);
    loop.retry.async_wait([this, &loop](boost::system::error_code waited) {
        if (!waited)
            Accept(loop);
    });
}

// A burst of connections leaves the allocator's arenas holding their buffers, free but resident;
// once many have closed since the most that were open, that memory goes back to the system, however
// slowly they closed. malloc_trim gives back what is free among what an arena holds in use, but not
// the free end of a loop's own arena: the allocator cuts that only as its thread frees a large block.
void HttpServer::TrimLater()
{
    trim_.expires_after(TrimInterval);
    trim_.async_wait([this](boost::system::error_code waited) {
        if (waited)
            return;
        if (slots_.Peak() >= slots_.Taken() + TrimAfterClosed) {
            slots_.TakePeak();
            ::malloc_trim(0);
            for (auto& loop : loops_)
                boost::asio::post(loop->context, [] {
                    // Through a volatile, or the compiler drops the pair.
                    void* volatile block = std::malloc(ArenaCutSize);
                    std::free(block);
                });
        }
        TrimLater();
    });
}

}  // namespace service
