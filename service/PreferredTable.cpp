/*
 * Tries the candidate files in order and returns the first table that loads; the last is handled
 * apart, so that its failure reaches the caller.
 */
#include "service/PreferredTable.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace service {

PreferredTable LoadPreferredTable(std::span<const std::filesystem::path> files, EventLog& log)
{
    if (files.empty())
        throw std::invalid_argument("no postal-code table to read");
    for (const auto& file : files.first(files.size() - 1)) {
        // With an error code, exists returns false instead of throwing, so a path that cannot be
        // examined is skipped like an absent one.
        std::error_code unreadable;
        if (!std::filesystem::exists(file, unreadable))
            continue;
        try {
            return {PostcodeTable::Load(file), file};
        } catch (const std::runtime_error& refused) {
            log.Warning("passing over a table: " + std::string(refused.what()));
        }
    }
    return {PostcodeTable::Load(files.back()), files.back()};
}

}  // namespace service
