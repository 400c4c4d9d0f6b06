#include "Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "HttpError.h"

namespace {

[[noreturn]] void Reject(std::string_view url)
{
    throw EHttpError(u"Not an http address: " + FromUtf8(url));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
}

}  // namespace

Endpoint ParseUrl(std::string_view url)
{
    constexpr std::string_view scheme = "http://";
    if (!StartsWithNoCase(url, scheme))
        Reject(url);
    std::string_view rest = url.substr(scheme.size());
    const std::size_t pathStart = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view target = rest.substr(pathStart);
    target = target.substr(0, std::min(target.find('#'), target.size()));

    Endpoint endpoint;
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::string_view digits = authority.substr(colon + 1);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || port == 0 || port > 65535)
            Reject(url);
        endpoint.port = static_cast<unsigned short>(port);
        endpoint.portGiven = true;
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        Reject(url);
    endpoint.host = authority;
    if (!target.empty())
        endpoint.target = target.front() == '/' ? std::string(target) : "/" + std::string(target);
    return endpoint;
}
