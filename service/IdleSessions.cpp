#include "service/IdleSessions.h"

#include "service/HttpSession.h"

namespace service {

IdleSessions::Entry IdleSessions::Add(HttpSession& session) { return sessions_.insert(sessions_.end(), &session); }

void IdleSessions::Remove(Entry entry) { sessions_.erase(entry); }

std::size_t IdleSessions::CloseOldest(std::size_t count)
{
    std::size_t closed = 0;
    for (; closed < count && !sessions_.empty(); ++closed) {
        HttpSession* oldest = sessions_.front();
        sessions_.pop_front();
        oldest->CloseIdle();
    }
    return closed;
}

void IdleSessions::CloseKeptAlive()
{
    for (auto session = sessions_.begin(); session != sessions_.end();) {
        HttpSession* keptAlive = *session;
        if (!keptAlive->Answered()) {
            ++session;
            continue;
        }
        session = sessions_.erase(session);
        keptAlive->CloseIdle();
    }
}

}  // namespace service
