#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace service {

// The postal code of a lookup written as its callers write one: an optional declaration of
// version 1.0 (and UTF-8), then methodCall, methodName fetchAddressByPostcode and one param whose
// value is a string of ASCII digits and hyphens that reads as a code, each element without
// attributes, blanks only between elements. Such a body is well-formed and reads as that call, so
// it is answered without parsing it as a document; nullopt for any other body, which the parser
// reads.
std::optional<std::uint32_t> PlainLookupCode(std::string_view body);

}  // namespace service
