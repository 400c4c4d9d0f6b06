#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// One cookie as a "Set-Cookie" or "Set-Cookie2" line states it, attributes not yet judged.
struct SetCookie {
    std::string name;
    std::string value;  // as sent, quotes kept, so it goes back unchanged
    std::optional<std::string> domain;  // attribute values with their quotes removed
    std::optional<std::string> path;
    std::optional<std::string> port;  // "" for a "Port" attribute without a value
    std::optional<long long> maxAge;  // seconds; absent when missing or not a number >= 0
    std::optional<std::chrono::system_clock::time_point> expires;  // absent when missing or unreadable
    std::optional<int> version;
    bool discard = false;
    bool secure = false;
    // Bytes of the cookie's part of the header value: name, value and every attribute with the
    // separators between them, from the name to the end of the last attribute.
    std::size_t size = 0;
};

// The cookies of one header value, in order. Several cookies are separated by commas; the
// comma after the weekday of an "Expires" date belongs to the date. A cookie without a name
// or without "=" after it is left out; unknown attributes are ignored.
std::vector<SetCookie> ParseSetCookie(std::string_view headerValue);

// A date as cookies write it: "Wdy, DD Mon YYYY HH:MM:SS GMT", "Wdy, DD-Mon-YY HH:MM:SS GMT"
// or "Wdy Mon DD HH:MM:SS YYYY", always UTC; two-digit years below 70 are 20xx.
std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text);

}  // namespace net
