#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>
#include <vector>

namespace net::detail {

// The addresses of host (a name, or an address written as one, IPv6 without its brackets)
// for port. The system's resolver cannot be interrupted, so it runs on a thread of its own
// that the caller stops waiting for at until; the thread ends whenever the resolver returns
// and nothing waits for it. Throws EHttpError when the host is unknown or time runs out.
std::vector<boost::asio::ip::tcp::endpoint> Resolve(
    const std::string& host, unsigned short port, std::chrono::steady_clock::time_point until);

}  // namespace net::detail
