#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <string>
#include <string_view>

namespace service {

// The Date field of the replies of one event loop (RFC 9110 6.6.1), as IMF-fixdate: the system
// clock is read once a second, as the second turns, by a timer on the loop, not once a reply. Used
// from its loop's thread only.
class ReplyDate {
public:
    explicit ReplyDate(boost::asio::io_context& context);
    ReplyDate(const ReplyDate&) = delete;
    ReplyDate& operator=(const ReplyDate&) = delete;

    std::string_view Value() const { return value_; }

private:
    void Refresh();

    boost::asio::steady_timer timer_;
    std::string value_;
};

}  // namespace service
