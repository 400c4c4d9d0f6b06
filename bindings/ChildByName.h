#pragma once

#include <memory>

#include "xmlnode/XMLNode.h"

// How the typed accessors of both bindings reach a child element.
namespace bindings {

// The first child of that name; with auto-create on, a missing one is appended empty.
inline IXMLNodePtr Child(TXMLNode& node, const UnicodeString& name) { return node.ChildNodes()->Nodes(name); }

// Holds because the parent registered the name with the class behind I.
template <class I> std::shared_ptr<I> TypedChild(TXMLNode& node, const UnicodeString& name)
{
    return xmlnode::InterfaceCast<I>(Child(node, name));
}

}  // namespace bindings
