#pragma once

#include <optional>

namespace service {

// The listening socket that systemd hands a socket-activated service: descriptor 3, announced by
// LISTEN_PID (this process) and LISTEN_FDS (how many). nullopt when none was handed to this
// process. Throws std::runtime_error when the hand-over is not one listening stream socket, as
// the service's socket unit gives. The variables are removed, so that no child takes them for its own.
std::optional<int> TakeListenSocket();

}  // namespace service
