#pragma once

#include <string>
#include <string_view>

#include "xmlnode/detail/Document.h"

// The names of the elements the node services create, as libxml2 gave them.
namespace xmlnode::detail {

// name in the namespace of an element, with that element's prefix.
NameId NameInNamespaceOf(Document& document, const ElementName& element, std::string_view name);

// A new element named tag in the namespace uri ("": none), not yet linked: in the declaration
// of uri in scope at scope (NoNode: none is looked for), or declaring uri as its own default
// namespace when none is.
NodeId NewElementInNamespace(Document& document, NodeId scope, std::string_view tag, const std::string& uri);

}  // namespace xmlnode::detail
