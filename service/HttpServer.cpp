#include "HttpServer.h"

#include "HttpSession.h"

#include <boost/asio/error.hpp>

namespace service {

HttpServer::HttpServer(const tcp::endpoint& endpoint, std::size_t threads, RequestHandler handler)
    : handler_(std::move(handler)),
      loops_([threads] {
          std::vector<std::unique_ptr<boost::asio::io_context>> loops;
          for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
              loops.push_back(std::make_unique<boost::asio::io_context>(1));
          return loops;
      }()),
      acceptor_(*loops_.front(), endpoint) {
    for (auto& loop : loops_) keepRunning_.push_back(boost::asio::make_work_guard(*loop));
    Accept();
    for (auto& loop : loops_) threads_.emplace_back([&loop] { loop->run(); });
}

HttpServer::~HttpServer() {
    for (auto& loop : loops_) loop->stop();
    threads_.clear();
}

// Each accepted connection goes to the next loop in turn and stays on it.
void HttpServer::Accept() {
    auto& loop = *loops_[nextLoop_++ % loops_.size()];
    acceptor_.async_accept(loop, [this](boost::system::error_code error, tcp::socket socket) {
        if (error == boost::asio::error::operation_aborted) return;
        if (!error) std::make_shared<HttpSession>(std::move(socket), handler_)->Start();
        Accept();
    });
}

}  // namespace service
