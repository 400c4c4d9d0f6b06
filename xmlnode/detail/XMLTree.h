#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "xmlnode/XMLDocOptions.h"
#include "xmlnode/XMLNode.h"
#include "xmlnode/detail/Document.h"

namespace xmlnode::detail {

// The children of one element that pass a test, in order, indexed in one pass. Children
// appended later are taken in on the next use, from the last child already looked at;
// any other change drops the index.
struct NodeIndex {
    std::vector<NodeId> entries;
    NodeId covered = NoNode;
};

// One held document and the live views onto it. The canonical view of a node is found in a
// map by the node's number; a second view of another class for the same node (a root bound
// anew) is kept in a short side list.
class XMLTree {
public:
    XMLTree(std::unique_ptr<Document> document, const TXMLDocOptions& options, UnicodeString sourceFile, bool utf8Bom);
    XMLTree(const XMLTree&) = delete;
    XMLTree& operator=(const XMLTree&) = delete;
    // Detaches every live view before the tree goes.
    ~XMLTree();

    Document& Doc() const noexcept { return *document_; }
    const TXMLDocOptions& Options() const noexcept { return options_; }
    const UnicodeString& SourceFile() const noexcept { return sourceFile_; }
    bool Utf8Bom() const noexcept { return utf8Bom_; }
    bool Modified() const noexcept { return modified_; }
    void SetModified(bool modified) noexcept { modified_ = modified; }

    // The live view of node as nodeClass (nullptr: plain), created, bound and constructed
    // when there is none.
    std::shared_ptr<TXMLNode> View(NodeId node, TXMLNodeClass nodeClass);
    // A child was inserted before others or removed: the document is modified and the
    // element's indexes are dropped.
    void ChildrenChanged(NodeId element);
    // A child was appended last: the indexes take it in when next used.
    void ChildAppended() noexcept { modified_ = true; }
    // Takes node with its subtree out of the tree, detaching their views first.
    void RemoveNode(NodeId node);

    // The bound node of a view; EXMLDocError when the view is detached.
    static NodeId NodeOf(const TXMLNode& view);
    static TXMLNode::State& StateOf(TXMLNode& view) noexcept { return view.state_; }
    // A view's destructor: the tree stops knowing it.
    static void Forget(TXMLNode& view) noexcept;
    // The class the view's registrations give a child node; nullptr: plain.
    static TXMLNodeClass ChildClass(const TXMLNode& parent, NodeId child);
    // The element's children in order, indexed once until they change.
    static const std::vector<NodeId>& ChildIndex(TXMLNode& view);
    static XMLTree& TreeOf(const TXMLNode& view);
    // The document of the view's tree; EXMLDocError when the view is detached.
    static Document& DocumentOf(const TXMLNode& view) { return TreeOf(view).Doc(); }

    // The entries of index, first brought up to date with children appended since.
    template <class Keep>
    static const std::vector<NodeId>& Indexed(
        std::unique_ptr<NodeIndex>& index, const Document& document, NodeId element, Keep keep)
    {
        if (!index)
            index = std::make_unique<NodeIndex>();
        NodeId next = index->covered != NoNode ? document.Next(index->covered) : document.FirstChild(element);
        for (; next != NoNode; next = document.Next(next)) {
            if (keep(next))
                index->entries.push_back(next);
            index->covered = next;
        }
        return index->entries;
    }

private:
    static void Detach(TXMLNode& view) noexcept;
    void DetachSubtree(NodeId top) noexcept;
    void DropIndexes(NodeId element) noexcept;
    bool IsInside(NodeId node, NodeId top) const noexcept;

    std::unique_ptr<Document> document_;
    const TXMLDocOptions& options_;
    UnicodeString sourceFile_;
    bool utf8Bom_;
    bool modified_ = false;
    std::unordered_map<NodeId, TXMLNode*> canonicalViews_;
    std::vector<TXMLNode*> sideViews_;
};

}  // namespace xmlnode::detail
