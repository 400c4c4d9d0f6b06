#pragma once

namespace service {

// XML's white space: space, tab, carriage return and line feed.
constexpr bool IsXMLBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace service
