#include "net/CookieJar.h"

#include <algorithm>
#include <set>

#include "rtl/AsciiText.h"

namespace net {

namespace {

// Max-Age beyond this is taken as this, so the expiry stays representable.
constexpr std::chrono::seconds MaxCookieLifetime = std::chrono::hours(24 * 366 * 100);

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), rtl::AsciiLower);
    return lower;
}

bool IsAddress(std::string_view host)
{
    return host.find(':') != std::string_view::npos
        || std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || rtl::IsAsciiDigit(c); });
}

// RFC 2965: a host name without dots is taken as "<name>.local".
std::string EffectiveHost(const std::string& host)
{
    return host.find('.') == std::string::npos ? host + ".local" : host;
}

// Host A domain-matches B when they are equal, or A is a name of the form NB with B starting with a dot.
bool DomainMatches(std::string_view host, std::string_view domain)
{
    if (host == domain)
        return true;
    return !IsAddress(host) && domain.size() > 1 && domain.front() == '.' && host.size() > domain.size()
        && host.ends_with(domain);
}

// A domain like ".example.com" has a dot inside it besides the leading one; ".com" and ".com." do not.
bool HasEmbeddedDot(std::string_view domain)
{
    std::string_view inner = domain.substr(1);
    if (inner.ends_with('.'))
        inner.remove_suffix(1);
    return inner.find('.') != std::string_view::npos && !inner.starts_with('.');
}

// RFC 6265bis: %x00-08, %x0A-1F and %x7F; a tab is allowed.
bool HasControlByte(std::string_view text)
{
    return std::ranges::any_of(text, [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; });
}

std::string RequestPath(const Endpoint& endpoint) { return endpoint.target.substr(0, endpoint.target.find('?')); }

std::optional<std::vector<unsigned short>> ParsePorts(std::string_view list)
{
    std::vector<unsigned short> ports;
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::optional<unsigned short> port = ParsePort(rtl::TrimBytes(list.substr(0, comma)));
        if (!port)
            return std::nullopt;
        ports.push_back(*port);
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return ports;
}

}  // namespace

void CookieJar::Store(const Endpoint& endpoint, const std::vector<std::string_view>& setCookie2,
    const std::vector<std::string_view>& setCookie, Clock::time_point now)
{
    std::set<std::string> namedBySetCookie2;
    for (const std::string_view line : setCookie2)
        for (const SetCookie& parsed : ParseSetCookie(line)) {
            namedBySetCookie2.insert(parsed.name);
            if (auto cookie = Accept(endpoint, parsed, true, now))
                Keep(std::move(*cookie), now);
        }
    for (const std::string_view line : setCookie)
        for (const SetCookie& parsed : ParseSetCookie(line))
            if (!namedBySetCookie2.contains(parsed.name))
                if (auto cookie = Accept(endpoint, parsed, false, now))
                    Keep(std::move(*cookie), now);
}

std::optional<CookieJar::Cookie> CookieJar::Accept(
    const Endpoint& endpoint, const SetCookie& parsed, bool setCookie2, Clock::time_point now) const
{
    // Names beginning with "$" are the attributes of the "Cookie" line itself.
    if (parsed.size > MaxCookieSize || parsed.name.starts_with('$') || (setCookie2 && !parsed.version)
        || HasControlByte(parsed.name) || HasControlByte(parsed.value))
        return std::nullopt;
    const std::string host = setCookie2 ? EffectiveHost(Lower(endpoint.host)) : Lower(endpoint.host);
    const std::string path = RequestPath(endpoint);

    Cookie cookie;
    cookie.name = parsed.name;
    cookie.value = parsed.value;
    cookie.version = parsed.version.value_or(0);
    cookie.fromSetCookie2 = setCookie2;
    cookie.secure = parsed.secure;
    if (parsed.path) {
        if (!path.starts_with(*parsed.path))
            return std::nullopt;
        cookie.path = *parsed.path;
        cookie.pathGiven = true;
    } else {
        cookie.path = path.substr(0, path.rfind('/'));
    }

    if (parsed.domain) {
        std::string domain = Lower(*parsed.domain);
        if (!domain.starts_with('.')) {
            if (!setCookie2)
                return std::nullopt;
            domain.insert(0, ".");
        }
        if (!HasEmbeddedDot(domain) && !(setCookie2 && domain == ".local"))
            return std::nullopt;
        if (!DomainMatches(host, domain))
            return std::nullopt;
        // A host of the form H.D, where H itself has a dot, may not set a cookie for D.
        const std::string_view prefix
            = std::string_view(host).substr(0, host.size() - std::min(host.size(), domain.size()));
        if (prefix.find('.') != std::string_view::npos)
            return std::nullopt;
        cookie.domain = std::move(domain);
        cookie.domainGiven = true;
    } else {
        cookie.domain = host;
    }

    if (setCookie2 && parsed.port) {
        cookie.ports = parsed.port->empty() ? std::optional(std::vector{endpoint.port}) : ParsePorts(*parsed.port);
        if (!cookie.ports
            || std::find(cookie.ports->begin(), cookie.ports->end(), endpoint.port) == cookie.ports->end())
            return std::nullopt;
        cookie.portText = *parsed.port;
    }

    if (parsed.maxAge)
        cookie.expiry = now + std::min(std::chrono::seconds(*parsed.maxAge), MaxCookieLifetime);
    else if (parsed.expires)
        cookie.expiry = *parsed.expires;
    // "Discard" asks for what every cookie here gets anyway: it ends with the jar.
    return cookie;
}

void CookieJar::Keep(Cookie cookie, Clock::time_point now)
{
    const auto held = std::ranges::find_if(cookies_,
        [&](const Cookie& c) { return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path; });
    const std::string domain = cookie.domain;
    // A replacement takes its namesake's place, and so its age; one already expired (Max-Age=0,
    // a past Expires) only removes it.
    if (held != cookies_.end())
        *held = std::move(cookie);
    else
        cookies_.push_back(std::move(cookie));
    Evict(domain, now);
}

void CookieJar::Evict(const std::string& domain, Clock::time_point now)
{
    std::erase_if(cookies_, [&](const Cookie& c) { return c.expiry && *c.expiry <= now; });
    // Each cookie kept brings a bound at most one over.
    const auto ofDomain = [&](const Cookie& c) { return c.domain == domain; };
    if (static_cast<std::size_t>(std::ranges::count_if(cookies_, ofDomain)) > MaxCookiesPerDomain)
        cookies_.erase(std::ranges::find_if(cookies_, ofDomain));
    if (cookies_.size() > MaxCookies)
        cookies_.erase(cookies_.begin());
}

CookieLines CookieJar::LinesFor(const Endpoint& endpoint, Clock::time_point now, std::size_t room) const
{
    const std::string host = Lower(endpoint.host);
    const std::string effectiveHost = EffectiveHost(host);
    const std::string path = RequestPath(endpoint);

    std::vector<const Cookie*> applying;
    for (const Cookie& cookie : cookies_) {
        const bool live = !cookie.expiry || *cookie.expiry > now;
        const bool portAllowed = !cookie.ports
            || std::find(cookie.ports->begin(), cookie.ports->end(), endpoint.port) != cookie.ports->end();
        // Secure cookies need a secure channel, which this client never has.
        if (live && !cookie.secure && portAllowed && path.starts_with(cookie.path)
            && DomainMatches(cookie.fromSetCookie2 ? effectiveHost : host, cookie.domain))
            applying.push_back(&cookie);
    }
    std::stable_sort(applying.begin(), applying.end(),
        [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });

    const int version = applying.empty()
        ? 0
        : (*std::max_element(applying.begin(), applying.end(), [](const Cookie* a, const Cookie* b) {
              return a->version < b->version;
          }))->version;
    const std::string prefix = version > 0 ? "$Version=\"" + std::to_string(version) + "\"" : "";
    // RFC 2965: a client sending cookies of another kind than its own says which kind it knows.
    const std::string knownKind = "$Version=\"1\"";
    if (prefix.size() + knownKind.size() > room)
        return {};

    CookieLines lines{prefix, ""};
    bool otherKindSent = false;
    for (const Cookie* cookie : applying) {
        std::string piece = lines.cookie.empty() ? "" : "; ";
        piece += cookie->name + "=" + cookie->value;
        if (version > 0 && cookie->version > 0) {
            if (cookie->pathGiven)
                piece += "; $Path=\"" + cookie->path + "\"";
            if (cookie->domainGiven)
                piece += "; $Domain=\"" + cookie->domain + "\"";
            if (cookie->portText)
                piece += cookie->portText->empty() ? "; $Port" : "; $Port=\"" + *cookie->portText + "\"";
        }
        if (lines.cookie.size() + piece.size() + knownKind.size() > room)
            continue;
        lines.cookie += piece;
        otherKindSent = otherKindSent || !cookie->fromSetCookie2 || cookie->version != 1;
    }
    if (lines.cookie == prefix)
        return {};
    if (otherKindSent)
        lines.cookie2 = knownKind;
    return lines;
}

}  // namespace net
