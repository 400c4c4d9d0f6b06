#include "service/HttpServer.h"

#include "service/HttpSession.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <future>
#include <stdexcept>
#include <string>

namespace service {
namespace {

void CheckDescriptorLimit(std::size_t loops)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const std::size_t needed = loops * HttpServer::DescriptorsPerLoop + HttpServer::SpareDescriptors;
    if (limit.rlim_cur < needed)
        throw std::runtime_error("the open-file limit of " + std::to_string(limit.rlim_cur) + " cannot hold "
            + std::to_string(loops) + " event loops; it takes at least " + std::to_string(needed)
            + " (ulimit -n, or LimitNOFILE= in a unit)");
}

bool OutOfDescriptors(const boost::system::error_code& error)
{
    return error == boost::asio::error::no_descriptors
        || (error.category() == boost::system::system_category() && error.value() == ENFILE);
}

tcp::acceptor OpenAcceptor(boost::asio::io_context& context, const Listener& listener)
{
    if (const auto* endpoint = std::get_if<tcp::endpoint>(&listener))
        return tcp::acceptor(context, *endpoint);
    const auto socket = std::get<tcp::acceptor::native_handle_type>(listener);
    int family = AF_INET;
    socklen_t length = sizeof family;
    ::getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &family, &length);
    return tcp::acceptor(context, family == AF_INET6 ? tcp::v6() : tcp::v4(), socket);
}

}  // namespace

HttpServer::HttpServer(const Listener& listener, std::size_t threads, const HandlerFactory& makeHandler, EventLog& log,
    std::size_t maxConnections)
    : log_(log),
      slots_(maxConnections),
      loops_([&] {
          const std::size_t count = std::max<std::size_t>(threads, 1);
          CheckDescriptorLimit(count);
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
      acceptor_(OpenAcceptor(loops_.front()->context, listener)),
      retry_(loops_.front()->context),
      trim_(loops_.front()->context)
{
    for (auto& loop : loops_)
        keepRunning_.push_back(boost::asio::make_work_guard(loop->context));
    Accept();
    TrimLater();
    for (auto& loop : loops_)
        threads_.emplace_back([this, &loop] { Run(loop->context); });
}

void HttpServer::Stop()
{
    stop_.stopping = true;
    const auto deadline = std::chrono::steady_clock::now() + StopTimeout;
    // Once the acceptor is closed no connection is taken any more, so the count can only fall.
    const auto closed = std::make_shared<std::promise<void>>();
    boost::asio::post(loops_.front()->context, [this, closed] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
        trim_.cancel();
        closed->set_value();
    });
    for (auto& loop : loops_)
        boost::asio::post(loop->context, [&idle = loop->idle] { idle.CloseKeptAlive(); });
    if (closed->get_future().wait_until(deadline) != std::future_status::ready)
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

// Each accepted connection goes to the next loop in turn and stays on it.
void HttpServer::Accept()
{
    if (!acceptor_.is_open())
        return;
    // With every slot taken, room is made only for a connection that is waiting to be taken.
    if (slots_.Full()) {
        acceptor_.async_wait(tcp::acceptor::wait_read, [this](boost::system::error_code error) {
            if (error == boost::asio::error::operation_aborted)
                return;
            if (error)
                return PauseAccepting();
            log_.Report(Incident::ConnectionsFull, "all " + std::to_string(slots_.Taken()) + " connections are open");
            if (slots_.Full())
                return MakeRoom();
            Accept();
        });
        return;
    }
    Loop& loop = *loops_[nextLoop_++ % loops_.size()];
    acceptor_.async_accept(loop.context, [this, &loop](boost::system::error_code error, tcp::socket socket) {
        if (error == boost::asio::error::operation_aborted)
            return;
        if (error) {
            log_.Report(Incident::AcceptFailure, error.message());
            return OutOfDescriptors(error) ? MakeRoom() : PauseAccepting();
        }
        pause_ = FirstPause;
        // Only another loop's acceptor can have taken the last slot meanwhile; then this connection
        // is refused, closed as it goes out of scope.
        auto slot = slots_.Take();
        if (!slot)
            return Accept();
        try {
            // Replies go out whole in one write; waiting to coalesce them only adds latency.
            socket.set_option(tcp::no_delay(true), error);
            std::make_shared<HttpSession>(std::move(socket), std::move(*slot), loop.handler, loop.idle, stop_, log_)
                ->Start();
        } catch (const std::exception& failure) {
            log_.Report(Incident::HandlerFailure, failure.what());
        }
        Accept();
    });
}

// Each loop closes its share of connections without a whole head and tells the acceptor's loop how many, which
// then accepts again at once if any descriptor was freed. The tally lives on the acceptor's loop.
void HttpServer::MakeRoom()
{
    struct Tally {
        std::size_t loopsLeft;
        std::size_t closed = 0;
    };
    const auto tally = std::make_shared<Tally>(Tally{loops_.size()});
    const std::size_t share = std::max<std::size_t>(1, IdleClosedAtOnce / loops_.size());
    for (auto& loop : loops_) {
        boost::asio::post(loop->context, [this, &idle = loop->idle, tally, share] {
            const std::size_t closed = idle.CloseOldest(share);
            boost::asio::post(loops_.front()->context, [this, tally, closed] {
                tally->closed += closed;
                if (--tally->loopsLeft > 0)
                    return;
                if (tally->closed == 0)
                    return PauseAccepting();
                Accept();
            });
        });
    }
}

// The connection stays queued in the backlog meanwhile; retrying at once would only fail again.
void HttpServer::PauseAccepting()
{
    retry_.expires_after(pause_);
    pause_ = std::min(pause_ * 2, MaxPause);
    retry_.async_wait([this](boost::system::error_code waited) {
        if (!waited)
            Accept();
    });
}

// A burst of connections leaves the allocator's arenas holding their buffers, free but resident;
// once many have closed, that memory goes back to the system.
void HttpServer::TrimLater()
{
    trim_.expires_after(TrimInterval);
    trim_.async_wait([this](boost::system::error_code waited) {
        if (waited)
            return;
        if (slots_.TakePeak() >= slots_.Taken() + TrimAfterClosed)
            ::malloc_trim(0);
        TrimLater();
    });
}

}  // namespace service
