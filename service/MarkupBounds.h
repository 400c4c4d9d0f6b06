#pragma once

#include <cstddef>
#include <string_view>

namespace service {

constexpr std::size_t MaxElements = 64;
constexpr std::size_t MaxUnknownElements = 8;

// Refuses, by one pass over the bytes before any parsing, markup that no methodCall holds: a
// document type declaration that declares entities or attribute lists or refers to a parameter
// entity, an attribute on an element, more than MaxElements elements, or more than
// MaxUnknownElements elements that XML-RPC does not name. The parser's time grows with the
// square of an element's attributes, so such a body must not reach it, nor attributes a
// declaration would add. Throws XMLRpcFault NotXMLRpc; a body that passes may still be
// malformed, which the parser then finds.
void CheckMarkupBounds(std::string_view body);

}  // namespace service
