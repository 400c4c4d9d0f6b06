#pragma once

#include <string>
#include <string_view>

// Where a request goes: the parts of an "http://host[:port]/path" address.
struct Endpoint {
    std::string host;           // as written, letter case kept
    unsigned short port = 80;
    bool portGiven = false;     // the address named a port of its own
    std::string target = "/";   // path and query, "/" when the address has none
};

// Throws EHttpError for anything but a plain http address with a host.
Endpoint ParseUrl(std::string_view url);
