#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "xmlnode/XMLIntf.h"

namespace xmlnode::detail {

class Document;

// A node of a document's tree, by number; NoNode for none.
using NodeId = std::uint32_t;
inline constexpr NodeId NoNode = 0;

// A list over one element's nodes: its children, or its collection items. The entries come
// from the owner's index, taken afresh on each call so that changes show at once. The list
// is part of its owner's view (so this header is public) and is handed out as a reference
// that counts for the view.
class XMLNodeList : public IXMLNodeList {
public:
    using Index = const std::vector<NodeId>& (*)(TXMLNode& owner);

    // allChildren: the list holds every child of the element (not its collection items), so
    // Nodes() appends a missing child, and lookups by name walk the child chain itself.
    XMLNodeList(TXMLNode& owner, Index index, bool allChildren) noexcept;
    XMLNodeList(const XMLNodeList&) = delete;
    XMLNodeList& operator=(const XMLNodeList&) = delete;

    int Count() const override;
    IXMLNodePtr Get(int index) override;
    IXMLNodePtr Nodes(const UnicodeString& name) override;
    IXMLNodePtr FindNode(const UnicodeString& name) override;
    int IndexOf(const IXMLNodePtr& node) override;

    // What Nodes(name) and Get(index) view, for the owner's accessors that need no view
    // or the view's own class.
    NodeId NodeNamed(std::u16string_view name);
    NodeId NodeAt(int index) const;
    // The node's view, of the class the owner's registrations give it.
    std::shared_ptr<TXMLNode> ViewOf(NodeId node) const;
    // The child of parent that a children list's Find(name) finds; NoNode when parent is no
    // element or has none.
    static NodeId ChildNamed(const Document& document, NodeId parent, std::u16string_view name);

private:
    NodeId Find(std::u16string_view name) const;

    TXMLNode& owner_;
    Index index_;
    bool allChildren_;
};

}  // namespace xmlnode::detail
