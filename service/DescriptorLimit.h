#pragma once

#include <sys/resource.h>

namespace service {

// Raises the process's soft open-file limit to its hard one, and returns the soft limit then in
// force. Every connection takes a descriptor: the soft limit systemd gives by default, 1,024, would
// bound the connections far below what the unit allows (its LimitNOFILE=), and below the cap.
rlim_t RaiseDescriptorLimit();

}  // namespace service
