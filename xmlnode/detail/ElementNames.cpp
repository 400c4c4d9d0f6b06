/*
 * Chooses the qualified name and namespace for elements that are about to be created. One way
 * copies prefix and URI from a given element; the other looks outwards from a scope element for a
 * declaration of the URI that still holds there. If none is found, the new element declares the
 * URI itself as its default namespace. New elements are returned unlinked, for the caller to
 * place.
 */
#include "xmlnode/detail/ElementNames.h"

#include "xmlnode/detail/Escape.h"

namespace xmlnode::detail {

namespace {

constexpr std::string_view XMLNamespace = "http://www.w3.org/XML/1998/namespace";

NameId PrefixedName(Document& document, std::string_view prefix, std::string_view name, std::string_view uri)
{
    if (prefix.empty())
        return document.Name(name, 0, true, uri);
    std::string qualified(prefix);
    // For prefix p and name item this gives p:item, with the local part starting at 2.
    qualified.append(1, ':').append(name);
    return document.Name(qualified, prefix.size() + 1, true, uri);
}

// Whether an element between node (included) and ancestor (excluded) declares the prefix anew.
bool Shadowed(const Document& document, NodeId node, NodeId ancestor, const NamespaceDeclaration& declaration)
{
    // If an outer element binds p to one URI and a nearer one binds p again, the outer declaration
    // cannot be used from here. The walk stops before ancestor, so a declaration on the starting
    // element itself counts as visible.
    for (; node != ancestor; node = document.Parent(node))
        if (const StartTagRest* rest = document.RestOf(node))
            for (const auto& other : rest->namespaces)
                if (other.hasPrefix == declaration.hasPrefix && other.prefix == declaration.prefix)
                    return true;
    return false;
}

// The declaration of uri in scope at element, the nearest first, as xmlSearchNsByHref finds it.
const NamespaceDeclaration* DeclarationInScope(const Document& document, NodeId element, std::string_view uri)
{
    for (NodeId node = element; node != NoNode && document.Kind(node) == NodeKind::Element;
         node = document.Parent(node))
        if (const StartTagRest* rest = document.RestOf(node))
            for (const auto& declaration : rest->namespaces)
                if (declaration.uri == uri && !Shadowed(document, element, node, declaration))
                    return &declaration;
    return nullptr;
}

}  // namespace

NameId NameInNamespaceOf(Document& document, const ElementName& element, std::string_view name)
{
    if (!element.inNamespace)
        return document.Name(name, 0, false, {});
    return PrefixedName(document, element.Prefix(), name, element.uri);
}

NodeId NewElementInNamespace(Document& document, NodeId scope, std::string_view tag, const std::string& uri)
{
    if (uri.empty())
        return document.NewElement(document.Name(tag, 0, false, {}));
    if (scope != NoNode) {
        // The XML namespace is in scope everywhere, with its own prefix.
        if (uri == XMLNamespace)
            return document.NewElement(PrefixedName(document, "xml", tag, uri));
        if (const NamespaceDeclaration* declaration = DeclarationInScope(document, scope, uri))
            return document.NewElement(PrefixedName(document, declaration->prefix, tag, uri));
    }
    const NodeId element = document.NewElement(PrefixedName(document, {}, tag, uri));
    StartTagRest& rest = document.SetRest(element);
    // The declaration is kept twice: in namespaces for later searches from this element or below
    // it, and in written for the output. The two have to agree.
    rest.namespaces.push_back({false, {}, uri});
    rest.written = " xmlns=";
    AppendQuoted(rest.written, uri);
    return element;
}

}  // namespace xmlnode::detail
