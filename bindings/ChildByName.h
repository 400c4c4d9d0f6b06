#pragma once

#include <memory>

#include "xmlnode/XMLNode.h"

// How the typed accessors of both bindings reach a child element.
namespace bindings {

// The first child of that name; with auto-create on, a missing one is appended empty.
inline IXMLNodePtr Child(TXMLNode& node, const UnicodeString& name) { return node.ChildNodes()->Nodes(name); }

// That child as I; holds because the parent registered the name with T, a class behind I.
template <class I, class T> std::shared_ptr<I> TypedChild(TXMLNode& node, std::u16string_view name)
{
    return xmlnode::TypedView<I, T>(node.ChildView(name));
}

}  // namespace bindings
