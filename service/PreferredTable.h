#pragma once

#include "service/EventLog.h"
#include "service/PostcodeTable.h"

#include <filesystem>
#include <span>

namespace service {

// The table the service serves, and the file it came from.
struct PreferredTable {
    PostcodeTable table;
    std::filesystem::path file;
};

// Loads the first of `files` that is present and a valid table. One that is absent is passed over
// in silence, one that is refused with a warning in the log, so that a bad update leaves the
// packaged table serving. The last is the fallback: its absence or refusal throws, as Load does.
PreferredTable LoadPreferredTable(std::span<const std::filesystem::path> files, EventLog& log);

}  // namespace service
