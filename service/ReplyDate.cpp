/*
 * Formats the system clock's second as an HTTP date and keeps the text for replies to read. The
 * constructor calls Refresh() at once, so a value stands before the loop runs; from then on each
 * expiry of the timer calls it again and arms the next wait.
 */
#include "service/ReplyDate.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace service {
namespace {

constexpr std::array<const char*, 7> Days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> Months{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Sun, 06 Nov 1994 08:49:37 GMT", in English whatever the locale.
std::string FixDate(std::time_t seconds)
{
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 64> text{};
    const int length = std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT",
        Days.at(static_cast<std::size_t>(utc.tm_wday)), utc.tm_mday, Months.at(static_cast<std::size_t>(utc.tm_mon)),
        utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

}  // namespace

ReplyDate::ReplyDate(boost::asio::io_context& context) : timer_(context) { Refresh(); }

void ReplyDate::Refresh()
{
    const auto now = std::chrono::system_clock::now();
    const auto second = std::chrono::floor<std::chrono::seconds>(now);
    value_ = FixDate(std::chrono::system_clock::to_time_t(second));
    // Only the rest of the current second is waited for: at 12:00:00.300 that is 700 ms, so a late
    // expiry does not delay the ones after it.
    timer_.expires_after(second + std::chrono::seconds(1) - now);
    timer_.async_wait([this](const boost::system::error_code& error) {
        // A cancelled wait arrives with an error, and then neither the object is touched nor the
        // timer armed again.
        if (!error)
            Refresh();
    });
}

}  // namespace service
