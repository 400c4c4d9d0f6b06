#pragma once

#include <string_view>

namespace bench {

// A "VmRSS" or "VmHWM" line of /proc/self/status, in kilobytes; -1 when it is missing. Not
// getrusage: its peak carries over the peak of the process that ran exec.
long StatusKilobytes(std::string_view field);

}  // namespace bench
