#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace service {

// Reads a postal code typed as seven digits, ASCII or full-width (U+FF10 to U+FF19, in any mix),
// optionally with a hyphen ("-" or the full-width U+FF0D) after the third digit.
// Returns the code as a number (0600000 is 600000); nullopt for anything else, blanks included.
std::optional<std::uint32_t> ParsePostcode(std::string_view utf8);

}  // namespace service
