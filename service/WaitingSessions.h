#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>

namespace service {

class HttpSession;

// The connections of one event loop that wait for the peer's request, each list oldest first: the
// idle ones, which wait for the first byte of a request (fresh or kept alive), those part-way
// through a head, and those that have sent a whole head and wait for the rest of its body. When
// descriptors or the connection cap run out these are the ones closed to make room, those that have
// waited longest first: a peer that holds an idle connection, a half-sent head or a body it does
// not finish, slow or hostile, goes before a client that is between two requests. An idle one that
// began to wait less than MinAge ago is spared: most likely its connection has just been taken, or
// has just been answered, and its request is on its way. Part of a head is spared for HeadingAge
// only: a client writes its head at once, so that the rest comes with it, in segments sent back to
// back, within a millisecond on all but the slowest links. A flood of half-sent heads that reopens
// what is closed holds, spared, as many descriptors as it reopens in HeadingAge: at 10 ms, the
// 18,000 a second that one process of such a flood reopened kept some 180 of the 235 that an
// open-file limit of 256 leaves to connections, and new clients waited in the listening queue,
// behind the flood's connections, for those to age. A body is spared for StallAge after its head: a
// client sends it with the head, or one round trip later after a 100 Continue, and one that is not
// whole by then is stalled, however it trickles. It does not own them: a session leaves its list
// when its wait ends or it is destroyed. Used from its loop's thread only, but for Empty(), which
// any thread may ask.
class WaitingSessions {
public:
    static constexpr std::chrono::milliseconds MinAge{200};
    static constexpr std::chrono::milliseconds HeadingAge{2};
    static constexpr std::chrono::seconds StallAge{5};

    struct Waiting {
        HttpSession* session;
        std::chrono::steady_clock::time_point since;
    };
    struct Entry {
        std::list<Waiting>* list;
        std::list<Waiting>::iterator waiting;
    };

    Entry Add(HttpSession& session);
    Entry AddHeading(HttpSession& session);
    Entry AddReadingBody(HttpSession& session);
    void Remove(Entry entry);
    // Closes up to `count` of them, those that have waited longest first; returns how many it
    // closed.
    std::size_t CloseOldest(std::size_t count);
    // Tells the idle ones that the server stops: each one kept alive after a reply is then closed
    // once no request can be in flight on it.
    void StopKeepingAlive();
    // Whether no list holds a session: then there is nothing to close, and no need to ask the
    // loop's thread. Read from another thread, it may be a moment behind.
    bool Empty() const { return waiting_.load(std::memory_order_relaxed) == 0; }

private:
    // Puts session at the end of `list`, which is idle_, heading_ or bodies_, or takes the entry at `at` out
    // of it (returning the one after), and keeps the count Empty() reads.
    Entry Keep(std::list<Waiting>& list, HttpSession& session);
    std::list<Waiting>::iterator Forget(std::list<Waiting>& list, std::list<Waiting>::iterator at);

    std::list<Waiting> idle_;
    std::list<Waiting> heading_;
    std::list<Waiting> bodies_;
    std::atomic<std::size_t> waiting_{0};
};

}  // namespace service
