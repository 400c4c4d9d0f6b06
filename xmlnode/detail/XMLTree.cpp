/*
 * Links a document's nodes to the TXMLNode views handed out for them, so that asking again for the
 * same node and class gives the same live view. Tree and views hold plain pointers to each other,
 * so whichever goes first must cut the link: Forget does it for a view, the destructor and
 * RemoveNode for the tree. A node's views may be spread over the map and the side list, so work on
 * them has to cover both. Child indexes are cached in the views and dropped when a change other
 * than an append makes them stale.
 */
#include "xmlnode/detail/XMLTree.h"

#include <algorithm>
#include <utility>

#include "xmlnode/detail/XMLText.h"

namespace xmlnode::detail {

namespace {

const char16_t* const DetachedMessage
    = u"このノードの XML ドキュメントは既に閉じられているか、ノードが削除されています";

}  // namespace

bool XMLTree::IsInside(NodeId node, NodeId top) const noexcept
{
    for (; node != NoNode; node = document_->Parent(node))
        if (node == top)
            return true;
    return false;
}

// Clears only the view's side of the link; the caller drops the tree's pointer to it. A null tree
// marks the view as detached, which Forget relies on.
void XMLTree::Detach(TXMLNode& view) noexcept
{
    auto& state = view.state_;
    state.node = NoNode;
    state.tree = nullptr;
    state.children.reset();
    state.items.reset();
}

XMLTree::XMLTree(
    std::unique_ptr<Document> document, const TXMLDocOptions& options, UnicodeString sourceFile, bool utf8Bom)
    : document_(std::move(document)),
      options_(options),
      sourceFile_(std::move(sourceFile)),
      utf8Bom_(utf8Bom)
{
}

XMLTree::~XMLTree()
{
    // Views can outlive the tree. Once their tree pointer is null, their own destruction no longer
    // reaches into it.
    for (const auto& [node, view] : canonicalViews_)
        Detach(*view);
    for (auto* side : sideViews_)
        Detach(*side);
}

std::shared_ptr<TXMLNode> XMLTree::View(NodeId node, TXMLNodeClass nodeClass)
{
    const auto found = canonicalViews_.find(node);
    TXMLNode* canonical = found == canonicalViews_.end() ? nullptr : found->second;
    if (canonical && canonical->state_.nodeClass == nodeClass)
        return canonical->shared_from_this();
    for (auto* side : sideViews_)
        if (side->state_.node == node && side->state_.nodeClass == nodeClass)
            return side->shared_from_this();

    auto view = nodeClass ? nodeClass() : std::make_shared<TXMLNode>();
    // The map has one place per node, so a view goes to the side list only while another one holds
    // that place. If the canonical view has gone, the next one created takes the place, even when
    // side views remain.
    if (canonical)
        sideViews_.push_back(view.get());
    else
        canonicalViews_.emplace(node, view.get());
    auto& state = view->state_;
    state.node = node;
    state.tree = this;
    state.nodeClass = nodeClass;
    // Runs last, when the view is already registered and bound, so that code called from here can
    // use its node and tree.
    view->AfterConstruction();
    return view;
}

void XMLTree::ChildrenChanged(NodeId element)
{
    modified_ = true;
    DropIndexes(element);
}

void XMLTree::DropIndexes(NodeId element) noexcept
{
    // Looked up with find, as a node without a live view has no index to drop.
    if (const auto found = canonicalViews_.find(element); found != canonicalViews_.end()) {
        found->second->state_.children.reset();
        found->second->state_.items.reset();
    }
    for (auto* side : sideViews_)
        if (side->state_.node == element) {
            side->state_.children.reset();
            side->state_.items.reset();
        }
}

void XMLTree::RemoveNode(NodeId node)
{
    // The parent is read before Unlink, because its indexes have to be dropped afterwards.
    const NodeId parent = document_->Parent(node);
    DetachSubtree(node);
    document_->Unlink(node);
    if (parent != NoNode)
        ChildrenChanged(parent);
}

// Views exist for the root and for the children of elements, of any type (ChildIndex lists
// only an element's children), so the walk descends into elements alone.
void XMLTree::DetachSubtree(NodeId top) noexcept
{
    // Walks in document order without recursion and stops early once no canonical view is left.
    // Side views are handled after the walk, so stopping early does not miss them.
    for (NodeId node = top; node != NoNode && !canonicalViews_.empty();) {
        if (const auto found = canonicalViews_.find(node); found != canonicalViews_.end()) {
            Detach(*found->second);
            canonicalViews_.erase(found);
        }
        if (document_->Kind(node) == NodeKind::Element && document_->FirstChild(node) != NoNode) {
            node = document_->FirstChild(node);
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling, but not above top. Reaching top
        // ends the walk, since its siblings lie outside the subtree.
        while (node != top && document_->Next(node) == NoNode)
            node = document_->Parent(node);
        node = node == top ? NoNode : document_->Next(node);
    }
    // Membership is tested by climbing from each side view's node, so the side list is passed over
    // once instead of at every node of the walk.
    const auto inside = std::remove_if(sideViews_.begin(), sideViews_.end(), [&](TXMLNode* side) {
        if (!IsInside(side->state_.node, top))
            return false;
        Detach(*side);
        return true;
    });
    sideViews_.erase(inside, sideViews_.end());
}

NodeId XMLTree::NodeOf(const TXMLNode& view)
{
    if (view.state_.node == NoNode)
        throw EXMLDocError(DetachedMessage);
    return view.state_.node;
}

XMLTree& XMLTree::TreeOf(const TXMLNode& view)
{
    // Called for its exception: a detached view has no tree to return.
    NodeOf(view);
    return *view.state_.tree;
}

void XMLTree::Forget(TXMLNode& view) noexcept
{
    auto& state = view.state_;
    if (!state.tree)
        return;
    // The map entry may belong to another view of the same node, so the pointer is compared before
    // erasing; otherwise the view is looked for in the side list.
    XMLTree& tree = *state.tree;
    if (const auto found = tree.canonicalViews_.find(state.node);
        found != tree.canonicalViews_.end() && found->second == &view)
        tree.canonicalViews_.erase(found);
    else
        std::erase(tree.sideViews_, &view);
    Detach(view);
}

// The parent must be bound, as its tree is used unchecked. A registration matches by tag and only
// when the child's namespace equals the parent's own. The first match wins, with the inline
// registrations tried before the others.
TXMLNodeClass XMLTree::ChildClass(const TXMLNode& parent, NodeId child)
{
    const auto& state = parent.state_;
    const Document& document = state.tree->Doc();
    if (document.Kind(child) != NodeKind::Element || state.registrationCount == 0)
        return nullptr;
    const auto registeredNamespace = NamespaceOf(document, state.node);
    const ElementName& childName = document.NameOf(child);
    const auto childNamespace = NamespaceOf(document, child);
    const auto matches = [&](const TXMLNode::State::Registration& registration) {
        return NameMatches(childName, registration.tag) && SameNamespace(childNamespace, registeredNamespace);
    };
    const std::size_t inlineCount = std::min(state.registrationCount, TXMLNode::State::InlineRegistrations);
    for (std::size_t i = 0; i < inlineCount; ++i)
        if (matches(state.inlineRegistrations[i]))
            return state.inlineRegistrations[i].nodeClass;
    for (const auto& registration : state.moreRegistrations)
        if (matches(registration))
            return registration.nodeClass;
    return nullptr;
}

const std::vector<NodeId>& XMLTree::ChildIndex(TXMLNode& view)
{
    const NodeId node = NodeOf(view);
    const Document& document = view.state_.tree->Doc();
    const bool element = document.Kind(node) == NodeKind::Element;
    // The test gives the same answer for every child, so an element lists all its children and a
    // node of another kind gets an empty list.
    return Indexed(view.state_.children, document, node, [element](NodeId) { return element; });
}

}  // namespace xmlnode::detail
