#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace service {

// The connections a server holds open at once, every loop's together, against the most it may
// hold. A connection takes a slot when it is accepted and gives it back when its socket closes,
// so the cap bounds the descriptors and the buffers of connections. Safe to use from every thread.
class ConnectionSlots {
public:
    // One connection's place; given back when destroyed.
    class Slot {
    public:
        explicit Slot(ConnectionSlots& slots) : slots_(&slots) {}
        Slot(Slot&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}
        Slot& operator=(Slot&&) = delete;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot();

    private:
        ConnectionSlots* slots_;
    };

    explicit ConnectionSlots(std::size_t max) : max_(max) {}
    ConnectionSlots(const ConnectionSlots&) = delete;
    ConnectionSlots& operator=(const ConnectionSlots&) = delete;

    // A slot, or nullopt when all are taken.
    std::optional<Slot> Take();
    bool Full() const { return taken_.load(std::memory_order_relaxed) >= max_; }
    std::size_t Taken() const { return taken_.load(std::memory_order_relaxed); }
    // The most taken at once since the last TakePeak (or since made).
    std::size_t Peak() const { return peak_.load(std::memory_order_relaxed); }
    // The most taken at once since the last call; starts again from those taken now.
    std::size_t TakePeak();

private:
    std::size_t max_;
    std::atomic<std::size_t> taken_{0};
    std::atomic<std::size_t> peak_{0};
};

}  // namespace service
