#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace service {

// Enough to hold a flood of idle or slow connections (as nginx's four workers of 4,096 do) without
// closing one of them for every new client, and so many a client shut out; idle, they take about
// 2 KiB each.
constexpr std::size_t DefaultMaxConnections = 16384;

struct ServiceOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 80;
    std::vector<std::filesystem::path> data;
    std::size_t maxConnections = DefaultMaxConnections;
    bool check = false;
    bool help = false;
};

// Reads "--address ADDR", "--port N", "--data FILE" (again for each further table) and
// "--max-connections N" (at least 1) and "--check" in any order, or "--help"; `data` stays empty
// without "--data". Throws std::invalid_argument with the usage line for anything else.
ServiceOptions ParseServiceOptions(std::span<const char* const> arguments);

// What "--help" prints: the options, each with its default, the tables in order of preference.
std::string HelpText(const std::vector<std::filesystem::path>& defaultTables);

// Where the installed program finds its tables: the one postcode-service-update installs, then
// the packaged one.
struct InstalledTables {
    std::filesystem::path program;
    std::filesystem::path updated;
    std::filesystem::path packaged;
};

// The tables a program at `program` may read without "--data", the preferred first: the installed
// program the updated table, then the packaged one; any other (a build tree's) the table beside
// it, where the build writes it.
std::vector<std::filesystem::path> DefaultTables(
    const std::filesystem::path& program, const InstalledTables& installed);

}  // namespace service
