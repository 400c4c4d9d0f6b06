#include "ReplyStatus.h"

#include <algorithm>

#include <boost/beast/core/string.hpp>

namespace {

bool IsKeepAlive(std::string_view value)
{
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return false;
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    return boost::beast::iequals(boost::beast::string_view(value.data(), value.size()), "keep-alive");
}

}  // namespace

ReplyStatus Classify(unsigned status, const std::vector<std::string_view>& locations)
{
    const bool located = std::any_of(locations.begin(), locations.end(), [](std::string_view v) { return !v.empty(); });
    const UnicodeString code = IntToStr(status);
    if ((status / 100 == 3 && status != 304) || (located && status != 201))
        return {false, u"redirect not followed: status " + code};
    if (status / 100 == 2)
        return {true, {}};
    return {false, u"status " + code};
}

bool AsksKeepAlive(const std::vector<std::string_view>& connection, const std::vector<std::string_view>& proxyConnection)
{
    return std::any_of(connection.begin(), connection.end(), IsKeepAlive)
        || std::any_of(proxyConnection.begin(), proxyConnection.end(), IsKeepAlive);
}
