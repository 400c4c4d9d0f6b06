// Any "Set-Cookie" or "Set-Cookie2" value, parsed, stored and sent back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/CookieHeader.h"
#include "net/CookieJar.h"
#include "net/Url.h"

// The first byte picks the header the rest arrives in: even for "Set-Cookie", odd for "Set-Cookie2".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view value(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const net::SetCookie& cookie : net::ParseSetCookie(value))
        if (cookie.name.size() + cookie.value.size() > value.size() || cookie.size <= cookie.name.size()
            || cookie.size > value.size())
            __builtin_trap();
    net::ParseCookieDate(value);

    const net::Endpoint endpoint{"lookup.example", 80, false, "/service/xmlrpc/"};
    const auto now = net::CookieJar::Clock::now();
    net::CookieJar jar;
    const std::vector<std::string_view> lines{value};
    if (data[0] % 2 == 0)
        jar.Store(endpoint, {}, lines, now);
    else
        jar.Store(endpoint, lines, {}, now);
    // The first byte also sets the room for the lines, so every cookie meets its bound somewhere.
    const std::size_t room = std::size_t{data[0]} * 32;
    const net::CookieLines sent = jar.LinesFor(endpoint, now, room);
    if (sent.cookie.size() + sent.cookie2.size() > room)
        __builtin_trap();
    return 0;
}
