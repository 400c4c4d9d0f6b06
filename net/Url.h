#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// Where a request goes: the parts of an "http://host[:port]/path" address.
struct Endpoint {
    std::string host;  // as written, letter case kept
    unsigned short port = 80;
    bool portGiven = false;  // the address named a port of its own
    std::string target = "/";  // path and query, "/" when the address has none
};

// Throws EHttpError for anything but a plain http address with a host.
Endpoint ParseUrl(std::string_view url);

// A port as an address or a cookie's "Port" list writes it: decimal digits only, 1 to 65535.
std::optional<unsigned short> ParsePort(std::string_view digits);

}  // namespace net
