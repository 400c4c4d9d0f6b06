#include "service/IdleSessions.h"

#include "service/HttpSession.h"

namespace service {

IdleSessions::Entry IdleSessions::Add(HttpSession& session) { return {&idle_, idle_.insert(idle_.end(), &session)}; }

IdleSessions::Entry IdleSessions::AddHeading(HttpSession& session)
{
    return {&heading_, heading_.insert(heading_.end(), &session)};
}

void IdleSessions::Remove(Entry entry) { entry.list->erase(entry.session); }

std::size_t IdleSessions::CloseOldest(std::size_t count)
{
    const std::size_t idle = CloseOldestOf(idle_, count);
    return idle + CloseOldestOf(heading_, count - idle);
}

std::size_t IdleSessions::CloseOldestOf(std::list<HttpSession*>& sessions, std::size_t count)
{
    std::size_t closed = 0;
    for (; closed < count && !sessions.empty(); ++closed) {
        HttpSession* oldest = sessions.front();
        sessions.pop_front();
        oldest->CloseIdle();
    }
    return closed;
}

void IdleSessions::CloseKeptAlive()
{
    for (auto session = idle_.begin(); session != idle_.end();) {
        HttpSession* keptAlive = *session;
        if (!keptAlive->Answered()) {
            ++session;
            continue;
        }
        session = idle_.erase(session);
        keptAlive->CloseIdle();
    }
}

}  // namespace service
