#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "service/EventLog.h"
#include "service/PostcodeTable.h"

namespace service {

// A table the service may serve. The name of the file read gives the version of its data,
// postcodes-VERSION.bin, VERSION of dot-separated numbers: the package's postcodes.bin and
// postcode-service-update's are links to such a file. A table of another name has no version.
struct TableSource {
    std::filesystem::path file;
    // What the log tells the operator to do when this table is broken; empty for nothing.
    std::string repair;
};

// One source that was there, as the service found it.
struct FoundTable {
    std::filesystem::path source;
    std::filesystem::path file;  // the file read: the link's target, or the source itself
    std::string version;  // empty when the name gives none
    std::string fault;  // why it was refused; empty for a valid table
    std::size_t entries = 0;  // a valid table's entries and distinct codes
    std::size_t codes = 0;
};

struct PreferredTable {
    PostcodeTable table;
    std::vector<FoundTable> found;  // every source that was there, in the order given
    std::size_t served;  // which of them the table is

    const FoundTable& Served() const { return found[served]; }
};

// Loads every source that is there and serves the valid one of the newest version (one without a
// version ranks below all others; of equal ones the first given), so that neither an updated
// table nor the packaged one hides newer data in the other, and a broken one leaves the other
// serving. An absent source is passed over in silence, a broken one with a warning that says
// what is wrong and, from its source's repair, what to do. Throws TableError when none is
// valid: its text names every fault, or the last source's absence when none is there.
PreferredTable LoadPreferredTable(std::span<const TableSource> sources, EventLog& log);

// What the start line adds about the choice: the version served and why each other table was
// passed over; empty for a lone table without a version.
std::string DescribeChoice(const PreferredTable& preferred);

// One line per table found, its fields separated by tabs, for scripts (postcode-service --check):
// "serves", "valid" (not served) or "broken"; the version (empty when unknown); the source; the file read;
// and "N entries, M codes" for a valid table, the fault for a broken one.
std::string CheckReport(const PreferredTable& preferred);

}  // namespace service
