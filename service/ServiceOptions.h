#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace service {

struct ServiceOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 80;
    std::filesystem::path data;
    bool help = false;
};

// Reads "--address ADDR", "--port N" and "--data FILE" in any order, or "--help"; `data` starts as
// the given default. Throws std::invalid_argument with the usage line for anything else.
ServiceOptions ParseServiceOptions(std::span<const char* const> arguments, std::filesystem::path defaultData);

// What "--help" prints: the options, each with its default.
std::string HelpText(const std::filesystem::path& defaultData);

// The table a program at `program` reads without "--data": the installed program the installed
// table, any other (a build tree's) the table beside it, where the build writes it.
std::filesystem::path DefaultTable(const std::filesystem::path& program, const std::filesystem::path& installedProgram,
    const std::filesystem::path& installedTable);

}  // namespace service
