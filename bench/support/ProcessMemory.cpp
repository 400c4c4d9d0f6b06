/*
 * Finds the first status line starting with the field, skips its colon and lets stol stop before
 * the unit.
 */
#include "bench/support/ProcessMemory.h"

#include <fstream>
#include <string>

namespace bench {

long StatusKilobytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

}  // namespace bench
