/*
 * Judges a reply from values its head supplied, without state or input of its own: whether it
 * succeeded, with the text for a failure, and whether it asked to keep the connection.
 */
#include "net/detail/ReplyStatus.h"

#include <algorithm>

#include "rtl/AsciiText.h"

namespace net::detail {

namespace {

bool IsKeepAlive(std::string_view value) { return rtl::EqualsIgnoringCase(rtl::TrimBytes(value), "keep-alive"); }

}  // namespace

ReplyStatus Classify(unsigned status, const std::vector<std::string_view>& locations)
{
    const bool located = std::any_of(locations.begin(), locations.end(), [](std::string_view v) { return !v.empty(); });
    const UnicodeString code = IntToStr(status);
    // A 200 with a "Location" fails here, a 201 with one goes on to succeed, and a bare 304 falls
    // through to the last return.
    if ((status / 100 == 3 && status != 304) || (located && status != 201))
        return {false, u"redirect not followed: status " + code};
    if (status / 100 == 2)
        return {true, {}};
    return {false, u"status " + code};
}

bool AsksKeepAlive(
    const std::vector<std::string_view>& connection, const std::vector<std::string_view>& proxyConnection)
{
    return std::any_of(connection.begin(), connection.end(), IsKeepAlive)
        || std::any_of(proxyConnection.begin(), proxyConnection.end(), IsKeepAlive);
}

}  // namespace net::detail
