#include "service/IdleSessions.h"

#include "service/HttpSession.h"

namespace service {

IdleSessions::Entry IdleSessions::Add(HttpSession& session)
{
    return {&idle_, idle_.insert(idle_.end(), {&session, std::chrono::steady_clock::now()})};
}

IdleSessions::Entry IdleSessions::AddHeading(HttpSession& session)
{
    return {&heading_, heading_.insert(heading_.end(), {&session, std::chrono::steady_clock::now()})};
}

void IdleSessions::Remove(Entry entry) { entry.list->erase(entry.waiting); }

// Each list is oldest first, so the oldest of all is at the front of one of them.
std::size_t IdleSessions::CloseOldest(std::size_t count)
{
    const auto headsBefore = std::chrono::steady_clock::now() - MinHeadAge;
    std::size_t closed = 0;
    for (; closed < count; ++closed) {
        const bool head = !heading_.empty() && heading_.front().since <= headsBefore;
        std::list<Waiting>* oldest = nullptr;
        if (!idle_.empty() && (!head || idle_.front().since <= heading_.front().since))
            oldest = &idle_;
        else if (head)
            oldest = &heading_;
        else
            break;
        HttpSession* session = oldest->front().session;
        oldest->pop_front();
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
        keptAlive->CloseIdle();
    }
}

}  // namespace service
