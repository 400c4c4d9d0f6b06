/*
 * Keeps the waiting sessions of one loop in three lists and closes the overdue ones from their
 * fronts. Keep() and Forget() alone change the lists, so that the atomic count moves with them.
 * The Entry that adding returns is good until it is taken out, by Remove() or by CloseOldest(),
 * and must not be given to Remove() after that.
 */
#include "service/WaitingSessions.h"

#include <utility>

#include "service/HttpSession.h"

namespace service {

WaitingSessions::Entry WaitingSessions::Add(HttpSession& session) { return Keep(idle_, session); }

WaitingSessions::Entry WaitingSessions::AddHeading(HttpSession& session) { return Keep(heading_, session); }

WaitingSessions::Entry WaitingSessions::AddReadingBody(HttpSession& session) { return Keep(bodies_, session); }

void WaitingSessions::Remove(Entry entry) { Forget(*entry.list, entry.waiting); }

WaitingSessions::Entry WaitingSessions::Keep(std::list<Waiting>& list, HttpSession& session)
{
    waiting_.fetch_add(1, std::memory_order_relaxed);
    // Appending with the present time of a steady clock keeps each list in order of `since`, which
    // lets CloseOldest() look at the fronts alone.
    return {&list, list.insert(list.end(), {&session, std::chrono::steady_clock::now()})};
}

std::list<WaitingSessions::Waiting>::iterator WaitingSessions::Forget(
    std::list<Waiting>& list, std::list<Waiting>::iterator at)
{
    waiting_.fetch_sub(1, std::memory_order_relaxed);
    return list.erase(at);
}

// Each list is oldest first, so the one that has waited longest past the time it is spared is at
// the front of one of them.
std::size_t WaitingSessions::CloseOldest(std::size_t count)
{
    using Duration = std::chrono::steady_clock::duration;
    const auto now = std::chrono::steady_clock::now();
    // How long the first of `list` has waited past `spared`: negative while it is spared.
    const auto overdue = [now](const std::list<Waiting>& list, Duration spared) {
        // The least duration fails the test against zero below, so an empty list is never chosen
        // and its front never read.
        return list.empty() ? Duration::min() : now - spared - list.front().since;
    };
    std::size_t closed = 0;
    for (; closed < count; ++closed) {
        std::list<Waiting>* oldest = nullptr;
        Duration longest{};
        for (const auto& [list, spared] :
            {std::pair<std::list<Waiting>*, Duration>{&idle_, MinAge}, {&heading_, HeadingAge}, {&bodies_, StallAge}}) {
            const Duration waited = overdue(*list, spared);
            // Compares time past the spared age, not the whole wait: an idle session of 300 ms is
            // 100 ms over, a heading one of 150 ms is 148 ms over and goes first.
            if (waited >= Duration::zero() && (oldest == nullptr || waited > longest)) {
                oldest = list;
                longest = waited;
            }
        }
        if (oldest == nullptr)
            break;
        // The pointer is copied out because Forget() destroys the element that holds it. The entry
        // is gone before CloseWaiting() runs, so that call meets lists without it.
        HttpSession* session = oldest->front().session;
        Forget(*oldest, oldest->begin());
        session->CloseWaiting();
    }
    return closed;
}

void WaitingSessions::StopKeepingAlive()
{
    // The call must not take its session out of idle_ before it returns, since the loop still
    // needs that element to advance.
    for (const auto& waiting : idle_)
        waiting.session->StopKeepingAlive();
}

}  // namespace service
