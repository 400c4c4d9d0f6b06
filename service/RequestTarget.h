#pragma once

#include <optional>
#include <string_view>

namespace service {

// The path, with any query, that a request target names: an origin-form target as it is; of an
// absolute-form "http://" one, what follows its authority ("/" when nothing does). nullopt for an
// absolute-form target that is malformed by RFC 3986 (the authority, or a fragment, which a
// request target cannot carry), that has no host, or that carries user information, which an
// http URI must not (RFC 9110).
std::optional<std::string_view> RequestPath(std::string_view target);

// Whether a Host field's value is uri-host [ ":" port ] (RFC 9112): a host that is not empty, no
// user information, nothing after the port.
bool IsValidHost(std::string_view value);

}  // namespace service
