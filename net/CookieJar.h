#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/CookieHeader.h"
#include "net/Url.h"

namespace net {

// The cookie lines a request carries; each is empty when it is not to be sent.
struct CookieLines {
    std::string cookie;
    std::string cookie2;
};

// Cookies kept in memory for the life of one client, by the rules of RFC 2109 ("Set-Cookie")
// and RFC 2965 ("Set-Cookie2"): a cookie whose attributes the request could not have set
// (another domain, a path the request is not under, a port it did not use) is rejected.
// What a server can make the jar hold is bounded as browsers bound it, at the least that
// RFC 6265 asks them to keep.
class CookieJar {
public:
    using Clock = std::chrono::system_clock;

    // A cookie larger than this (SetCookie::size: name, value and attributes) is ignored, and
    // so is one with a control byte other than a tab in its name or value (RFC 6265bis, 5.6),
    // which a server would refuse in every later request.
    static constexpr std::size_t MaxCookieSize = 4096;
    // Beyond these, expired cookies go first, then the oldest of the domain, then the oldest of all.
    static constexpr std::size_t MaxCookiesPerDomain = 50;
    static constexpr std::size_t MaxCookies = 3000;

    // One reply's "Set-Cookie2" and "Set-Cookie" values, received for a request to endpoint.
    // A "Set-Cookie" naming a cookie that a "Set-Cookie2" of the same reply sets is ignored.
    void Store(const Endpoint& endpoint, const std::vector<std::string_view>& setCookie2,
        const std::vector<std::string_view>& setCookie, Clock::time_point now);

    // The lines for a request to endpoint: the stored cookies that apply, longest path first
    // (the oldest first among equals), as many as fit in room bytes, the two lines' values
    // together. A cookie that does not fit in what is left is left out; later ones that fit
    // still go, so a flood of late large cookies cannot crowd out the established ones.
    CookieLines LinesFor(const Endpoint& endpoint, Clock::time_point now, std::size_t room) const;

private:
    struct Cookie {
        std::string name;
        std::string value;
        std::string domain;  // lower case; leading dot only when given so
        std::string path;
        std::optional<std::vector<unsigned short>> ports;  // absent: any port
        std::optional<Clock::time_point> expiry;  // absent: for as long as the jar lives
        int version = 0;
        bool fromSetCookie2 = false;
        bool domainGiven = false;
        bool pathGiven = false;
        std::optional<std::string> portText;  // the "Port" attribute as given, for "$Port"
        bool secure = false;
    };

    std::optional<Cookie> Accept(
        const Endpoint& endpoint, const SetCookie& parsed, bool setCookie2, Clock::time_point now) const;
    void Keep(Cookie cookie, Clock::time_point now);
    void Evict(const std::string& domain, Clock::time_point now);

    std::vector<Cookie> cookies_;  // oldest first: in the order they were first set
};

}  // namespace net
