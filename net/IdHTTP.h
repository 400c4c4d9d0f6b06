#pragma once

#include <chrono>
#include <memory>

#include "rtl/MemoryStream.h"
#include "rtl/UnicodeString.h"

// Post reads none of these flags, so every value of HTTPOptions makes the same request.
enum TIdHTTPOption : unsigned {
    hoInProcessAuth = 1u << 0,  // inert: no credentials are sent, so a challenge fails the send
    hoKeepOrigProtocol = 1u << 1,  // inert: a POST goes out as HTTP/1.0 whether it is set or not
    hoForceEncodeParams = 1u << 2,  // inert: it concerns posting form fields, which Post never does
};

struct TIdProxyConnectionInfo {
    bool BasicAuthentication = false;
    UnicodeString ProxyServer;
    int ProxyPort = 0;
};

struct TIdEntityRange {
    UnicodeString Units = u"bytes";
};

struct TIdHTTPRequest {
    // Never read: the "Content-Length" sent is always the size of the posted buffer.
    long long ContentLength = -1;
    // Never read, these three: Post sends no "Content-Range".
    long long ContentRangeStart = -1;
    long long ContentRangeEnd = -1;
    long long ContentRangeInstanceLength = -1;
    UnicodeString Accept = u"text/html, */*";
    // Never read: Post sends no credentials, so true changes nothing.
    bool BasicAuthentication = false;
    UnicodeString UserAgent = u"Mozilla/3.0 (compatible; Indy Library)";
    // Never read: Post sends no "Range".
    TIdEntityRange Ranges;
};

// An HTTP client for one POST at a time, on the calling thread.
class TIdHTTP {
public:
    TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;
    ~TIdHTTP();

    bool AllowCookies = true;
    // Never read: a redirect always fails the send, so true changes nothing.
    bool HandleRedirects = false;
    // Never read: every flag is inert (TIdHTTPOption).
    unsigned HTTPOptions = hoForceEncodeParams;
    // Never read: Post always connects straight to the address's host.
    TIdProxyConnectionInfo ProxyParams;
    TIdHTTPRequest Request;
    // Bounds on a send, so a silent peer cannot hold the caller forever: resolving and
    // connecting, each wait for the next bytes of the reply, and the whole exchange.
    // A send that runs out of time fails like any other.
    std::chrono::milliseconds ConnectTimeout;
    std::chrono::milliseconds ReadTimeout;
    std::chrono::milliseconds ExchangeTimeout;

    // Posts every byte of source as one HTTP/1.0 request to URL and appends the final
    // reply's body to response. Returns only for a reply that counts as a success;
    // throws otherwise.
    void Post(const UnicodeString& URL, TMemoryStream& source, TMemoryStream& response);

private:
    struct Session;
    std::unique_ptr<Session> session_;
};
