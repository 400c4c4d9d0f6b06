#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace service {

// Enough for many clients at once, few enough that their buffers stay within tens of megabytes.
constexpr std::size_t DefaultMaxConnections = 4096;

struct ServiceOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 80;
    std::filesystem::path data;
    std::size_t maxConnections = DefaultMaxConnections;
    bool help = false;
};

// Reads "--address ADDR", "--port N", "--data FILE" and "--max-connections N" (at least 1) in any
// order, or "--help"; `data` starts as
// the given default. Throws std::invalid_argument with the usage line for anything else.
ServiceOptions ParseServiceOptions(std::span<const char* const> arguments, std::filesystem::path defaultData);

// What "--help" prints: the options, each with its default.
std::string HelpText(const std::filesystem::path& defaultData);

// The table a program at `program` reads without "--data": the installed program the installed
// table, any other (a build tree's) the table beside it, where the build writes it.
std::filesystem::path DefaultTable(const std::filesystem::path& program, const std::filesystem::path& installedProgram,
    const std::filesystem::path& installedTable);

}  // namespace service
