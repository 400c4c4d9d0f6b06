#pragma once

#include <atomic>
#include <cstddef>

namespace service {

// What a stopping server shares with its connections on every loop: whether it is stopping,
// and how many connections may still be owed an answer (from their accept until they close).
struct StopState {
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> open{0};
};

}  // namespace service
