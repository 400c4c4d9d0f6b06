/*
 * Keeps the number of taken slots in one atomic, raised by compare-and-swap and lowered by a
 * slot's destructor.
 */
#include "service/ConnectionSlots.h"

namespace service {

ConnectionSlots::Slot::~Slot()
{
    // A moved-from slot holds null, so each place is given back once.
    if (slots_ != nullptr)
        slots_->taken_.fetch_sub(1, std::memory_order_relaxed);
}

std::optional<ConnectionSlots::Slot> ConnectionSlots::Take()
{
    std::size_t taken = taken_.load(std::memory_order_relaxed);
    do {
        if (taken >= max_)
            return std::nullopt;
    } while (!taken_.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed));
    std::size_t peak = peak_.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, ending the loop once another thread's is high enough.
    while (peak < taken + 1 && !peak_.compare_exchange_weak(peak, taken + 1, std::memory_order_relaxed)) {}
    return Slot(*this);
}

std::size_t ConnectionSlots::TakePeak() { return peak_.exchange(Taken(), std::memory_order_relaxed); }

}  // namespace service
