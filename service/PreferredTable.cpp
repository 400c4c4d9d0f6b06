/*
 * Picks the postal-code table to serve from several candidates, by the version in a file's name
 * and by whether the file loads. LoadPreferredTable resolves each source to a file and keeps the
 * newest that loads; a source that is not there is skipped, and a broken one is recorded with its
 * fault. The files found leave their entries in source order, with an index marking the one
 * served. DescribeChoice and CheckReport turn those entries into text without reading a file
 * again.
 */
#include "service/PreferredTable.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace service {
namespace {

constexpr std::string_view VersionedPrefix = "postcodes-";
constexpr std::string_view VersionedSuffix = ".bin";

// The numbers of a version such as 2.14.73; empty when the text is not dot-separated numbers.
std::vector<std::uint64_t> VersionNumbers(std::string_view text)
{
    std::vector<std::uint64_t> numbers;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (true) {
        std::uint64_t number = 0;
        // 2.14.73 gives 2, 14 and 73. A part without digits, such as a trailing dot leaves, or a
        // number too large for 64 bits is an error here and empties the whole result.
        const auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc{})
            return {};
        numbers.push_back(number);
        if (next == end)
            return numbers;
        if (*next != '.')
            return {};
        at = next + 1;
    }
}

std::string VersionOf(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    // The prefix ends in a hyphen and the suffix starts with a dot, so the two cannot overlap and
    // the length taken below cannot wrap. postcodes-2.14.73.bin gives 2.14.73.
    if (!name.starts_with(VersionedPrefix) || !name.ends_with(VersionedSuffix))
        return "";
    std::string version
        = name.substr(VersionedPrefix.size(), name.size() - VersionedPrefix.size() - VersionedSuffix.size());
    return VersionNumbers(version).empty() ? "" : version;
}

// An empty version ranks below every other, as its numbers are empty.
bool IsNewer(std::string_view version, std::string_view than) { return VersionNumbers(than) < VersionNumbers(version); }

// The file a source names: the target of a link, which is read from the link's folder, or the
// source itself. nullopt when the source is not there.
std::optional<std::filesystem::path> FileOf(const std::filesystem::path& source)
{
    std::error_code unreadable;
    // Does not follow the link, so a link to a missing file still counts as there and is reported
    // as broken instead of being skipped.
    const auto status = std::filesystem::symlink_status(source, unreadable);
    if (!std::filesystem::exists(status))
        return std::nullopt;
    if (!std::filesystem::is_symlink(status))
        return source;
    const auto target = std::filesystem::read_symlink(source, unreadable);
    if (unreadable)
        return source;
    // The version is read from the target's name, and loading this path instead of the link keeps
    // version and contents from the same file even if the link is changed meanwhile.
    return target.is_absolute() ? target : source.parent_path() / target;
}

std::string Labelled(const FoundTable& table)
{
    return table.file.string() + (table.version.empty() ? "" : " (" + table.version + ")");
}

}  // namespace

PreferredTable LoadPreferredTable(std::span<const TableSource> sources, EventLog& log)
{
    if (sources.empty())
        throw std::invalid_argument("no postal-code table to read");
    std::vector<FoundTable> found;
    std::optional<PostcodeTable> best;
    std::size_t served = 0;
    for (const auto& source : sources) {
        const auto file = FileOf(source.file);
        if (!file)
            continue;
        FoundTable table{source.file, *file, VersionOf(*file), ""};
        try {
            auto loaded = PostcodeTable::Load(table.file);
            table.entries = loaded.Size();
            table.codes = loaded.Codes();
            // Versions compare number by number, so 2.14 beats 2.9. A tie is not newer, so the
            // earlier source stays. best is tested first because found[served] exists only once a
            // table has been chosen.
            if (!best || IsNewer(table.version, found[served].version)) {
                best.emplace(std::move(loaded));
                // The entry is appended after the try block, so the present size is the index it
                // will get.
                served = found.size();
            }
        } catch (const TableError& refused) {
            table.fault = refused.what();
        } catch (const std::exception& unreadable) {
            // Such as a folder in its place, whose size the read cannot take: still no reason to
            // leave the other table unserved.
            table.fault = "cannot read the postal-code table " + table.file.string() + ": " + unreadable.what();
        }
        found.push_back(std::move(table));
    }
    if (found.empty()) {
        PostcodeTable::Load(sources.back().file);  // throws, naming the table that is not there
        return LoadPreferredTable(sources, log);  // unless it came meanwhile: then choose again
    }
    // With nothing to serve, the faults go into the exception, joined by semicolons, and no
    // warning is logged here.
    if (!best) {
        std::string faults;
        for (const auto& table : found)
            faults += (faults.empty() ? "" : "; ") + table.fault;
        throw TableError(faults, found.front().file);
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].fault.empty())
            continue;
        const std::string& repair = sources[i].repair;
        log.Warning("passing over a broken table: " + found[i].fault + (repair.empty() ? "" : "; " + repair));
    }
    return {std::move(*best), std::move(found), served};
}

// Gives, for example: version 2.14.73, the newest valid table; passed over
// /data/postcodes-2.9.0.bin (2.9.0), older. The text is empty for a single table without a
// version.
std::string DescribeChoice(const PreferredTable& preferred)
{
    const FoundTable& served = preferred.Served();
    std::string text;
    if (!served.version.empty())
        text = "version " + served.version + (preferred.found.size() > 1 ? ", the newest valid table" : "");
    for (const auto& table : preferred.found) {
        if (&table == &served)
            continue;
        // Broken is tested first, since a broken table may carry any version. A valid one is never
        // newer than the one served, so what is not older is a tie.
        const char* why = !table.fault.empty()       ? ", broken"
            : IsNewer(served.version, table.version) ? ", older"
                                                     : ", the same version";
        text += (text.empty() ? "" : "; ") + ("passed over " + Labelled(table)) + why;
    }
    return text;
}

// One line per table found, in five tab-separated fields: state, version, source, file, and the
// counts or the fault. A table without a version leaves that field empty, so the later columns
// keep their places.
std::string CheckReport(const PreferredTable& preferred)
{
    std::string report;
    for (const auto& table : preferred.found) {
        const bool served = &table == &preferred.Served();
        const std::string detail = table.fault.empty()
            ? std::to_string(table.entries) + " entries, " + std::to_string(table.codes) + " codes"
            : table.fault;
        for (const std::string& field : {std::string(served            ? "serves"
                                                 : table.fault.empty() ? "valid"
                                                                       : "broken"),
                 table.version, table.source.string(), table.file.string()})
            report.append(field).append(1, '\t');
        report.append(detail).append(1, '\n');
    }
    return report;
}

}  // namespace service
