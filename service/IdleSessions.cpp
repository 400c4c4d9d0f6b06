/*
 * Keeps one loop's waiting sessions in two lists, each in order of arrival, and closes the
 * longest-waiting ones on demand. Keep stamps and appends an entry, Forget takes one out, and both
 * adjust waiting_, so that it matches the two lists' lengths together.
 */
#include "service/IdleSessions.h"

#include "service/HttpSession.h"

namespace service {

IdleSessions::Entry IdleSessions::Add(HttpSession& session) { return Keep(idle_, session); }

IdleSessions::Entry IdleSessions::AddHeading(HttpSession& session) { return Keep(heading_, session); }

void IdleSessions::Remove(Entry entry) { Forget(*entry.list, entry.waiting); }

IdleSessions::Entry IdleSessions::Keep(std::list<Waiting>& list, HttpSession& session)
{
    waiting_.fetch_add(1, std::memory_order_relaxed);
    return {&list, list.insert(list.end(), {&session, std::chrono::steady_clock::now()})};
}

std::list<IdleSessions::Waiting>::iterator IdleSessions::Forget(
    std::list<Waiting>& list, std::list<Waiting>::iterator at)
{
    waiting_.fetch_sub(1, std::memory_order_relaxed);
    return list.erase(at);
}

// Each list is oldest first, so the oldest of all is at the front of one of them.
std::size_t IdleSessions::CloseOldest(std::size_t count)
{
    const auto before = std::chrono::steady_clock::now() - MinAge;
    std::size_t closed = 0;
    for (; closed < count; ++closed) {
        // The older front wins and a tie goes to idle_: with idle_ waiting since second 5 and
        // heading_ since second 3, the heading_ session goes first.
        std::list<Waiting>* oldest = heading_.empty() ? &idle_ : &heading_;
        if (!idle_.empty() && !heading_.empty() && idle_.front().since <= heading_.front().since)
            oldest = &idle_;
        // Where the oldest has not waited MinAge, no other has, so fewer than `count` may be
        // closed.
        if (oldest->empty() || oldest->front().since > before)
            break;
        HttpSession* session = oldest->front().session;
        Forget(*oldest, oldest->begin());
        session->CloseIdle();
    }
    return closed;
}

void IdleSessions::StopKeepingAlive()
{
    for (const auto& waiting : idle_)
        if (waiting.session->Answered())
            waiting.session->StopKeepingAlive();
}

}  // namespace service
