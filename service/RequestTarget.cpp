/*
 * Takes the path out of a request target and checks host and port against the URI grammar.
 * RequestPath() looks for the scheme, cuts what follows at the first slash or question mark and
 * hands the part before it to Authority(), which IsValidHost() applies to a whole field value.
 * Authority() splits host from port and leaves the host to IpLiteral() or RegisteredName(). The
 * path returned is a view, into the target unless it is the literal "/", so it must not outlive
 * the target's text.
 */
#include "service/RequestTarget.h"

#include <algorithm>
#include <boost/asio/ip/address_v6.hpp>
#include <string>

namespace service {
namespace {

constexpr std::string_view Scheme = "http://";
constexpr std::string_view SubDelimiters = "!$&'()*+,;=";

bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool HexDigit(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool Unreserved(char c) { return Letter(c) || Digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool SubDelimiter(char c) { return SubDelimiters.find(c) != std::string_view::npos; }

bool SchemeIsHttp(std::string_view target)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return target.size() >= Scheme.size()
        && std::ranges::equal(target.substr(0, Scheme.size()), Scheme, {}, lower, lower);
}

// reg-name = *( unreserved / pct-encoded / sub-delims ), which an IPv4 address also matches.
bool RegisteredName(std::string_view host)
{
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '%') {
            // Both digits must lie inside the host: for "%4", i + 2 is 2, which is also the size,
            // so it is refused before anything past the end is read.
            if (i + 2 >= host.size() || !HexDigit(host[i + 1]) || !HexDigit(host[i + 2]))
                return false;
            i += 2;
        } else if (!Unreserved(host[i]) && !SubDelimiter(host[i])) {
            return false;
        }
    }
    return true;
}

// IP-literal = "[" ( IPv6address / IPvFuture ) "]", without the brackets.
bool IpLiteral(std::string_view inside)
{
    if (inside.starts_with('v') || inside.starts_with('V')) {
        const auto dot = inside.find('.');
        // Refuses an empty version or an empty address: "v.a" has its dot at 1 and "v1." ends with
        // it, while "v1.a" passes.
        if (dot == std::string_view::npos || dot == 1 || dot + 1 == inside.size())
            return false;
        return std::all_of(inside.begin() + 1, inside.begin() + static_cast<std::ptrdiff_t>(dot), HexDigit)
            && std::all_of(inside.begin() + static_cast<std::ptrdiff_t>(dot) + 1, inside.end(),
                [](char c) { return Unreserved(c) || SubDelimiter(c) || c == ':'; });
    }
    // With an error code to fill, a malformed address is reported here instead of thrown.
    boost::system::error_code error;
    boost::asio::ip::make_address_v6(std::string(inside), error);
    // A zone is no part of an IPv6address.
    return !error && inside.find('%') == std::string_view::npos;
}

// authority = host [ ":" port ], with a host that is not empty and no userinfo.
bool Authority(std::string_view authority)
{
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || !IpLiteral(authority.substr(1, close - 1)))
            return false;
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return false;
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        // User information fails without a test of its own: '@' is no character of a registered
        // name, and in "user:pw@host" the first colon makes "pw@host" the port, which is not all
        // digits.
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
        if (!RegisteredName(host))
            return false;
    }
    // RegisteredName() accepts an empty host, so ":80" is refused only here. An empty port passes,
    // as in "host:", which the grammar allows.
    return !host.empty() && std::all_of(port.begin(), port.end(), Digit);
}

}  // namespace

std::optional<std::string_view> RequestPath(std::string_view target)
{
    if (!SchemeIsHttp(target))
        return target;
    if (target.find('#') != std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = target.substr(Scheme.size());
    const auto end = std::min(rest.find_first_of("/?"), rest.size());
    if (!Authority(rest.substr(0, end)))
        return std::nullopt;
    return end == rest.size() ? "/" : rest.substr(end);
}

bool IsValidHost(std::string_view value) { return Authority(value); }

}  // namespace service
