#pragma once

#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "xmlnode/XMLDocOptions.h"
#include "xmlnode/XMLNode.h"
#include "xmlnode/detail/XMLHandles.h"

namespace xmlnode::detail {

// The children of one element that pass a test, in order, indexed in one pass. Children
// appended later are taken in on the next use, from the last child already looked at;
// any other change drops the index.
struct NodeIndex {
    std::vector<xmlNode*> entries;
    xmlNode* covered = nullptr;
};

// One held libxml2 document and the live views onto it. The canonical view of a node is
// found through the node's _private field; a second view of another class for the same
// node (a root bound anew) is kept in a short side list.
class XMLTree {
public:
    XMLTree(XMLDocPtr doc, const TXMLDocOptions& options, UnicodeString sourceFile, bool utf8Bom);
    XMLTree(const XMLTree&) = delete;
    XMLTree& operator=(const XMLTree&) = delete;
    // Detaches every live view before the libxml2 tree goes.
    ~XMLTree();

    xmlDoc* Doc() const noexcept { return doc_.get(); }
    const TXMLDocOptions& Options() const noexcept { return options_; }
    const UnicodeString& SourceFile() const noexcept { return sourceFile_; }
    bool Utf8Bom() const noexcept { return utf8Bom_; }
    bool Modified() const noexcept { return modified_; }
    void SetModified(bool modified) noexcept { modified_ = modified; }

    // The live view of node as nodeClass (nullptr: plain), created, bound and constructed
    // when there is none.
    std::shared_ptr<TXMLNode> View(xmlNode* node, TXMLNodeClass nodeClass);
    // A child was inserted before others or removed: the document is modified and the
    // element's indexes are dropped.
    void ChildrenChanged(xmlNode* element);
    // A child was appended last: the indexes take it in when next used.
    void ChildAppended() noexcept { modified_ = true; }
    // Unlinks and frees node with its subtree, detaching their views first.
    void RemoveNode(xmlNode* node);

    // The bound node of a view; EXMLDocError when the view is detached.
    static xmlNode* NodeOf(const TXMLNode& view);
    static TXMLNode::State& StateOf(TXMLNode& view) noexcept { return view.state_; }
    // A view's destructor: the tree stops knowing it.
    static void Forget(TXMLNode& view) noexcept;
    // The class the view's registrations give a child node; nullptr: plain.
    static TXMLNodeClass ChildClass(const TXMLNode& parent, const xmlNode* child);
    // The element's children in order, indexed once until they change.
    static const std::vector<xmlNode*>& ChildIndex(TXMLNode& view);
    static XMLTree& TreeOf(const TXMLNode& view);

    // The entries of index, first brought up to date with children appended since.
    template <class Keep>
    static const std::vector<xmlNode*>& Indexed(std::unique_ptr<NodeIndex>& index, const xmlNode* element, Keep keep)
    {
        if (!index)
            index = std::make_unique<NodeIndex>();
        xmlNode* next = index->covered ? index->covered->next : element->children;
        for (; next; next = next->next) {
            if (keep(next))
                index->entries.push_back(next);
            index->covered = next;
        }
        return index->entries;
    }

private:
    static void Detach(TXMLNode& view) noexcept;
    void DetachSubtree(xmlNode* top) noexcept;
    void DropIndexes(xmlNode* element) noexcept;

    XMLDocPtr doc_;
    const TXMLDocOptions& options_;
    UnicodeString sourceFile_;
    bool utf8Bom_;
    bool modified_ = false;
    std::size_t liveViews_ = 0;
    std::vector<TXMLNode*> sideViews_;
};

}  // namespace xmlnode::detail
