#include "service/IdleSessions.h"

#include "service/HttpSession.h"

namespace service {

IdleSessions::Entry IdleSessions::Add(HttpSession& session)
{
    waiting_.fetch_add(1, std::memory_order_relaxed);
    return {&idle_, idle_.insert(idle_.end(), {&session, std::chrono::steady_clock::now()})};
}

IdleSessions::Entry IdleSessions::AddHeading(HttpSession& session)
{
    waiting_.fetch_add(1, std::memory_order_relaxed);
    return {&heading_, heading_.insert(heading_.end(), {&session, std::chrono::steady_clock::now()})};
}

void IdleSessions::Remove(Entry entry)
{
    entry.list->erase(entry.waiting);
    waiting_.fetch_sub(1, std::memory_order_relaxed);
}

// Each list is oldest first, so the oldest of all is at the front of one of them.
std::size_t IdleSessions::CloseOldest(std::size_t count)
{
    const auto before = std::chrono::steady_clock::now() - MinAge;
    std::size_t closed = 0;
    for (; closed < count; ++closed) {
        std::list<Waiting>* oldest = heading_.empty() ? &idle_ : &heading_;
        if (!idle_.empty() && !heading_.empty() && idle_.front().since <= heading_.front().since)
            oldest = &idle_;
        if (oldest->empty() || oldest->front().since > before)
            break;
        HttpSession* session = oldest->front().session;
        oldest->pop_front();
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        session->CloseIdle();
    }
    return closed;
}

void IdleSessions::CloseKeptAlive()
{
    for (auto waiting = idle_.begin(); waiting != idle_.end();) {
        HttpSession* keptAlive = waiting->session;
        if (!keptAlive->Answered()) {
            ++waiting;
            continue;
        }
        waiting = idle_.erase(waiting);
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        keptAlive->CloseIdle();
    }
}

}  // namespace service
