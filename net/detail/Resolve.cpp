#include "net/detail/Resolve.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

#include "net/HttpError.h"

namespace net::detail {

namespace {

using tcp = boost::asio::ip::tcp;

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const noexcept { ::freeaddrinfo(list); }
};

// What the resolving thread and the waiting caller share; whichever lets go last frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int error = 0;
    std::vector<tcp::endpoint> addresses;
};

void RunLookup(const std::shared_ptr<Lookup>& lookup, const std::string& host, const std::string& service)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    const std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
    std::vector<tcp::endpoint> addresses;
    for (const addrinfo* entry = found; error == 0 && entry; entry = entry->ai_next) {
        tcp::endpoint address;
        // The size check keeps the copy within the endpoint's storage; resize then records the
        // length actually used.
        if (entry->ai_addrlen <= address.capacity()) {
            std::memcpy(address.data(), entry->ai_addr, entry->ai_addrlen);
            address.resize(entry->ai_addrlen);
            addresses.push_back(address);
        }
    }
    // Locked only after the slow call has returned, so a caller whose time runs out can retake the
    // mutex and leave.
    const std::lock_guard lock(lookup->mutex);
    lookup->error = error;
    lookup->addresses = std::move(addresses);
    lookup->finished = true;
    lookup->done.notify_one();
}

}  // namespace

std::vector<tcp::endpoint> Resolve(
    const std::string& host, unsigned short port, std::chrono::steady_clock::time_point until)
{
    const auto lookup = std::make_shared<Lookup>();
    // std::thread copies its arguments, so host and the Lookup outlive a caller that has given up.
    std::thread(RunLookup, lookup, host, std::to_string(port)).detach();
    std::unique_lock lock(lookup->mutex);
    // The predicate is tested before waiting, so a lookup that finishes first is not missed.
    if (!lookup->done.wait_until(lock, until, [&] { return lookup->finished; }))
        throw EHttpError(rtl::FromUtf8("resolving " + host + ": timed out"));
    if (lookup->error != 0 || lookup->addresses.empty())
        throw EHttpError(rtl::FromUtf8("resolving " + host + ": " + ::gai_strerror(lookup->error)));
    return std::move(lookup->addresses);
}

}  // namespace net::detail
