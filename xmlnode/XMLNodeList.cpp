/*
 * Finds the nodes of one element's list by position or by name and hands them out as views. The
 * entries are asked of the owner's index function when they are needed, so the list holds no copy
 * that could go stale. Lookups work on node numbers, and ViewOf turns a number into a view at the
 * end. FindNode and Nodes share Find and differ on a miss: the first gives null, the second
 * creates the child or throws.
 */
#include "xmlnode/XMLNodeList.h"

#include <algorithm>

#include "xmlnode/XMLNode.h"
#include "xmlnode/detail/ElementNames.h"
#include "xmlnode/detail/XMLText.h"
#include "xmlnode/detail/XMLTree.h"

namespace xmlnode::detail {

XMLNodeList::XMLNodeList(TXMLNode& owner, Index index, bool allChildren) noexcept
    : owner_(owner),
      index_(index),
      allChildren_(allChildren)
{
}

int XMLNodeList::Count() const { return static_cast<int>(index_(owner_).size()); }

IXMLNodePtr XMLNodeList::Get(int index) { return ViewOf(NodeAt(index)); }

NodeId XMLNodeList::NodeAt(int index) const
{
    const auto& entries = index_(owner_);
    // The test for a negative index has to come before the cast, which would turn -1 into a huge
    // position. With three entries, 0 to 2 pass; -1 and 3 throw.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        throw EListError(index);
    return entries[static_cast<std::size_t>(index)];
}

namespace {

// An element of that name in parent's namespace, or of any namespace when parent has none.
// Children mostly share their names: the answer for one name holds for the next child of it.
auto NamedIn(const Document& document, NodeId parent, std::u16string_view name)
{
    // The predicate keeps its last answer between calls, so one walk uses one instance. known is
    // needed because 0 is a real NameId, the first one interned. For children a, a, b the names
    // are compared for the first a and for b.
    return [&document, name, parentNamespace = NamespaceOf(document, parent), lastName = NameId{0}, lastMatches = false,
               known = false](NodeId node) mutable {
        if (document.Kind(node) != NodeKind::Element)
            return false;
        const NameId nodeName = document.NameIdOf(node);
        if (!known || nodeName != lastName) {
            lastName = nodeName;
            known = true;
            lastMatches = NameMatches(document.NameOf(node), name)
                && (parentNamespace.empty() || SameNamespace(NamespaceOf(document, node), parentNamespace));
        }
        return lastMatches;
    };
}

}  // namespace

// Stops at the first match. A children list is the element's child chain itself, so it is
// walked as it stands.
NodeId XMLNodeList::Find(std::u16string_view name) const
{
    const NodeId parent = XMLTree::NodeOf(owner_);
    const Document& document = XMLTree::DocumentOf(owner_);
    if (allChildren_)
        return ChildNamed(document, parent, name);
    auto matches = NamedIn(document, parent, name);
    for (const NodeId node : index_(owner_))
        if (matches(node))
            return node;
    return NoNode;
}

NodeId XMLNodeList::ChildNamed(const Document& document, NodeId parent, std::u16string_view name)
{
    if (document.Kind(parent) != NodeKind::Element)
        return NoNode;
    auto matches = NamedIn(document, parent, name);
    for (NodeId node = document.FirstChild(parent); node != NoNode; node = document.Next(node))
        if (matches(node))
            return node;
    return NoNode;
}

IXMLNodePtr XMLNodeList::FindNode(const UnicodeString& name)
{
    const NodeId found = Find(name);
    return found != NoNode ? ViewOf(found) : nullptr;
}

IXMLNodePtr XMLNodeList::Nodes(const UnicodeString& name) { return ViewOf(NodeNamed(name)); }

NodeId XMLNodeList::NodeNamed(std::u16string_view name)
{
    if (const NodeId found = Find(name); found != NoNode)
        return found;
    const NodeId parent = XMLTree::NodeOf(owner_);
    XMLTree& tree = XMLTree::TreeOf(owner_);
    Document& document = tree.Doc();
    // Creation needs a children list, the auto-create option and a parent that is an element. A
    // collection's list throws on a miss whatever the option says.
    if (!allChildren_ || !tree.Options().Contains(doNodeAutoCreate) || document.Kind(parent) != NodeKind::Element)
        throw EXMLDocError(u"ノード \"" + UnicodeString(name) + u"\" が見つかりません");
    // In the parent's namespace, with its prefix: its declaration is in scope for every child.
    const NodeId created = document.NewElement(NameInNamespaceOf(document, document.NameOf(parent), rtl::ToUtf8(name)));
    document.Append(parent, created);
    tree.ChildAppended();
    return created;
}

int XMLNodeList::IndexOf(const IXMLNodePtr& node)
{
    const auto* view = dynamic_cast<const TXMLNode*>(node.get());
    if (!view)
        return -1;
    const NodeId wanted = XMLTree::NodeOf(*view);
    // Node numbers start afresh in each document, so the same number can stand in two trees.
    // Without this test a node of another document could be given a position here.
    if (&XMLTree::TreeOf(*view) != &XMLTree::TreeOf(owner_))
        return -1;
    const auto& entries = index_(owner_);
    const auto found = std::find(entries.begin(), entries.end(), wanted);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

std::shared_ptr<TXMLNode> XMLNodeList::ViewOf(NodeId node) const
{
    return XMLTree::TreeOf(owner_).View(node, XMLTree::ChildClass(owner_, node));
}

}  // namespace xmlnode::detail
