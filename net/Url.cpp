#include "net/Url.h"

#include <algorithm>

#include "net/HttpError.h"
#include "rtl/AsciiText.h"

namespace net {

namespace {

[[noreturn]] void Reject(std::string_view url) { throw EHttpError(u"Not an http address: " + rtl::FromUtf8(url)); }

// "[...]" holding only what an IPv6 address is written with.
bool IsBracketedAddress(std::string_view text)
{
    // Needs at least one character, since substr(1) throws on an empty view; ParseUrl passes two
    // or more.
    const std::string_view inside = text.substr(1, text.size() - 2);
    return text.size() > 2 && text.back() == ']'
        && inside.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
}

}  // namespace

std::optional<unsigned short> ParsePort(std::string_view digits)
{
    // Parsed wider than a port, so 65536 is seen as out of range instead of wrapping to 0.
    const std::optional<unsigned> port = rtl::DecimalNumber<unsigned>(digits);
    if (!port || *port == 0 || *port > 65535)
        return std::nullopt;
    return static_cast<unsigned short>(*port);
}

Endpoint ParseUrl(std::string_view url)
{
    constexpr std::string_view Scheme = "http://";
    if (!rtl::EqualsIgnoringCase(url.substr(0, Scheme.size()), Scheme))
        Reject(url);
    std::string_view rest = url.substr(Scheme.size());
    const std::size_t pathStart = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view target = rest.substr(pathStart);
    target = target.substr(0, std::min(target.find('#'), target.size()));

    Endpoint endpoint;
    // An IPv6 address stands in brackets: the port's colon is the first one after them.
    const std::size_t hostEnd = authority.starts_with('[') ? authority.find(']') + 1 : 0;
    if (hostEnd > 0 && !IsBracketedAddress(authority.substr(0, hostEnd)))
        Reject(url);
    // For "[::1]:8080", hostEnd is 5, so the search skips the address's own colons and finds the
    // port's.
    if (const std::size_t colon = authority.find(':', hostEnd); colon != std::string_view::npos) {
        const std::optional<unsigned short> port = ParsePort(authority.substr(colon + 1));
        if (!port)
            Reject(url);
        endpoint.port = *port;
        endpoint.portGiven = true;
        authority = authority.substr(0, colon);
    }
    // Text between bracket and port, as in "[::1]x", leaves 6 characters against a hostEnd of 5.
    if (authority.empty() || authority.size() < hostEnd || (hostEnd > 0 && authority.size() != hostEnd)
        || authority.find('@') != std::string_view::npos)
        Reject(url);
    endpoint.host = authority;
    // "?a=1" becomes "/?a=1".
    if (!target.empty())
        endpoint.target = target.front() == '/' ? std::string(target) : "/" + std::string(target);
    return endpoint;
}

}  // namespace net
