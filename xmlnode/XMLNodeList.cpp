/*
 * Looks up nodes by position or name for two kinds of list, all children of an element or just a
 * collection's items, which differ in the index function and the allChildren_ flag. Positions come
 * from the index, requested anew at each call; names are matched by walking the nodes in document
 * order. NodeNamed may append a missing child, and ViewOf turns a found node into a view of the
 * class its owner assigns.
 */
#include "xmlnode/XMLNodeList.h"

#include <algorithm>

#include "xmlnode/XMLNode.h"
#include "xmlnode/detail/XMLText.h"
#include "xmlnode/detail/XMLTree.h"

namespace xmlnode::detail {

// The owner is stored but not used here, as it is still under construction when it builds its
// list.
XMLNodeList::XMLNodeList(TXMLNode& owner, Index index, bool allChildren) noexcept
    : owner_(owner),
      index_(index),
      allChildren_(allChildren)
{
}

int XMLNodeList::Count() const { return static_cast<int>(index_(owner_).size()); }

IXMLNodePtr XMLNodeList::Get(int index) { return ViewOf(NodeAt(index)); }

xmlNode* XMLNodeList::NodeAt(int index) const
{
    const auto& entries = index_(owner_);
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        throw EListError(index);
    return entries[static_cast<std::size_t>(index)];
}

namespace {

// An element of that name in parent's namespace, or of any namespace when parent has none.
auto NamedIn(const xmlNode* parent, std::u16string_view name)
{
    // The name is captured as a view, so the matcher must not outlive the caller's string. The
    // parent's namespace is worked out once for the whole walk.
    return [name, parentNamespace = NamespaceOf(parent)](const xmlNode* node) {
        return node->type == XML_ELEMENT_NODE && NameMatches(node, name)
            && (parentNamespace.empty() || SameNamespace(NamespaceOf(node), parentNamespace));
    };
}

}  // namespace

// Stops at the first match. A children list is the element's child chain itself, so it is
// walked as it stands.
xmlNode* XMLNodeList::Find(std::u16string_view name) const
{
    const xmlNode* parent = XMLTree::NodeOf(owner_);
    if (allChildren_)
        return ChildNamed(parent, name);
    // The index is already limited to items, so a child with a matching name that is not an item
    // is not found.
    const auto matches = NamedIn(parent, name);
    for (xmlNode* node : index_(owner_))
        if (matches(node))
            return node;
    return nullptr;
}

xmlNode* XMLNodeList::ChildNamed(const xmlNode* parent, std::u16string_view name)
{
    if (parent->type != XML_ELEMENT_NODE)
        return nullptr;
    const auto matches = NamedIn(parent, name);
    for (xmlNode* node = parent->children; node; node = node->next)
        if (matches(node))
            return node;
    return nullptr;
}

IXMLNodePtr XMLNodeList::FindNode(const UnicodeString& name)
{
    xmlNode* found = Find(name);
    return found ? ViewOf(found) : nullptr;
}

IXMLNodePtr XMLNodeList::Nodes(const UnicodeString& name) { return ViewOf(NodeNamed(name)); }

xmlNode* XMLNodeList::NodeNamed(std::u16string_view name)
{
    if (xmlNode* found = Find(name))
        return found;
    xmlNode* parent = XMLTree::NodeOf(owner_);
    XMLTree& tree = XMLTree::TreeOf(owner_);
    // An item list cannot create: a new element with the requested name need not be an item. A
    // children list creates when the option is set and the parent is an element.
    if (!allChildren_ || !tree.Options().Contains(doNodeAutoCreate) || parent->type != XML_ELEMENT_NODE)
        throw EXMLDocError(u"ノード \"" + UnicodeString(name) + u"\" が見つかりません");
    // In the parent's namespace: its xmlNs is in scope for every child.
    xmlNode* created = xmlNewDocNode(parent->doc, parent->ns, AsXML(rtl::ToUtf8(name)), nullptr);
    if (!created)
        throw std::bad_alloc();
    // Placed after all existing children, trailing text included; from here on the document owns
    // the node.
    xmlAddChild(parent, created);
    tree.ChildAppended();
    return created;
}

int XMLNodeList::IndexOf(const IXMLNodePtr& node)
{
    const auto* view = dynamic_cast<const TXMLNode*>(node.get());
    if (!view)
        return -1;
    // A node from elsewhere is simply not found and gives -1, but a detached view throws.
    const xmlNode* wanted = XMLTree::NodeOf(*view);
    const auto& entries = index_(owner_);
    const auto found = std::find(entries.begin(), entries.end(), wanted);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

std::shared_ptr<TXMLNode> XMLNodeList::ViewOf(xmlNode* node) const
{
    // Taking the class from the owner's registrations here makes Get, Nodes and FindNode ask for
    // the same class for a given node.
    return XMLTree::TreeOf(owner_).View(node, XMLTree::ChildClass(owner_, node));
}

}  // namespace xmlnode::detail
