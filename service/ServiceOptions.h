#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace service {

struct ServiceOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 80;
    std::filesystem::path data;
};

// Reads "--address ADDR", "--port N" and "--data FILE" in any order; `data` starts as the given
// default. Throws std::invalid_argument with a usage text for anything else.
ServiceOptions ParseServiceOptions(std::span<const char* const> arguments, std::filesystem::path defaultData);

}  // namespace service
