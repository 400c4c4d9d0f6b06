#pragma once

#include <cstddef>
#include <list>

namespace service {

class HttpSession;

// The connections of one event loop that have not sent a whole request head, each list oldest
// first: the idle ones, which wait for the first byte of a request (fresh or kept alive), and
// those part-way through a head. When descriptors or the connection cap run out these are the ones
// closed to make room, the idle first, since closing them loses no request, then the oldest
// half-sent heads, which a slow or hostile peer could otherwise hold until the idle time-out. It
// does not own them: a session leaves its list when its wait ends or it is destroyed. Used from
// its loop's thread only.
class IdleSessions {
public:
    struct Entry {
        std::list<HttpSession*>* list;
        std::list<HttpSession*>::iterator session;
    };

    Entry Add(HttpSession& session);
    Entry AddHeading(HttpSession& session);
    void Remove(Entry entry);
    // Closes up to `count` of them, the idle ones first; returns how many it closed.
    std::size_t CloseOldest(std::size_t count);
    // Closes those that have answered a request before, and wait for another.
    void CloseKeptAlive();

private:
    static std::size_t CloseOldestOf(std::list<HttpSession*>& sessions, std::size_t count);

    std::list<HttpSession*> idle_;
    std::list<HttpSession*> heading_;
};

}  // namespace service
