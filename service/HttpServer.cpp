#include "HttpServer.h"

#include "HttpSession.h"

#include <boost/asio/error.hpp>

namespace service {

HttpServer::HttpServer(const tcp::endpoint& endpoint, std::size_t threads, const HandlerFactory& makeHandler)
    : loops_([&] {
          std::vector<std::unique_ptr<Loop>> loops;
          for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
              loops.push_back(std::make_unique<Loop>());
              loops.back()->handler = makeHandler();
          }
          return loops;
      }()),
      acceptor_(loops_.front()->context, endpoint) {
    for (auto& loop : loops_) keepRunning_.push_back(boost::asio::make_work_guard(loop->context));
    Accept();
    for (auto& loop : loops_) threads_.emplace_back([&loop] { loop->context.run(); });
}

HttpServer::~HttpServer() {
    for (auto& loop : loops_) loop->context.stop();
    threads_.clear();
}

// Each accepted connection goes to the next loop in turn and stays on it.
void HttpServer::Accept() {
    Loop& loop = *loops_[nextLoop_++ % loops_.size()];
    acceptor_.async_accept(loop.context, [this, &loop](boost::system::error_code error, tcp::socket socket) {
        if (error == boost::asio::error::operation_aborted) return;
        if (!error) {
            // Replies go out whole in one write; waiting to coalesce them only adds latency.
            socket.set_option(tcp::no_delay(true), error);
            std::make_shared<HttpSession>(std::move(socket), loop.handler)->Start();
        }
        Accept();
    });
}

}  // namespace service
