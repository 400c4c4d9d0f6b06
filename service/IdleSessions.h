#pragma once

#include <cstddef>
#include <list>

namespace service {

class HttpSession;

// The connections of one event loop that wait for the first byte of a request, fresh or kept
// alive, oldest first. When descriptors run out these are the ones closed to make room, since
// closing them loses no request. It does not own them: a session leaves the list when its wait
// ends or it is destroyed. Used from its loop's thread only.
class IdleSessions {
public:
    using Entry = std::list<HttpSession*>::iterator;

    Entry Add(HttpSession& session);
    void Remove(Entry entry);
    // Closes up to `count` of the oldest; returns how many it closed.
    std::size_t CloseOldest(std::size_t count);
    // Closes those that have answered a request before, and wait for another.
    void CloseKeptAlive();

private:
    std::list<HttpSession*> sessions_;
};

}  // namespace service
