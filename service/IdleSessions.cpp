#include "service/IdleSessions.h"

#include "service/HttpSession.h"

namespace service {

IdleSessions::Entry IdleSessions::Add(HttpSession& session)
{
    return {&idle_, idle_.insert(idle_.end(), {&session, {}})};
}

IdleSessions::Entry IdleSessions::AddHeading(HttpSession& session)
{
    return {&heading_, heading_.insert(heading_.end(), {&session, std::chrono::steady_clock::now()})};
}

void IdleSessions::Remove(Entry entry) { entry.list->erase(entry.waiting); }

std::size_t IdleSessions::CloseOldest(std::size_t count)
{
    const std::size_t idle = CloseOldestOf(idle_, count, std::chrono::steady_clock::time_point::max());
    return idle + CloseOldestOf(heading_, count - idle, std::chrono::steady_clock::now() - MinHeadAge);
}

std::size_t IdleSessions::CloseOldestOf(
    std::list<Waiting>& sessions, std::size_t count, std::chrono::steady_clock::time_point before)
{
    std::size_t closed = 0;
    for (; closed < count && !sessions.empty() && sessions.front().since <= before; ++closed) {
        HttpSession* oldest = sessions.front().session;
        sessions.pop_front();
        oldest->CloseIdle();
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
