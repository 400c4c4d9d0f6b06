#include "xmlnode/detail/XMLTree.h"

#include <algorithm>
#include <utility>

#include "xmlnode/detail/XMLText.h"

namespace xmlnode::detail {

namespace {

const char16_t* const DetachedMessage
    = u"このノードの XML ドキュメントは既に閉じられているか、ノードが削除されています";

bool IsInside(const xmlNode* node, const xmlNode* top)
{
    for (; node; node = node->parent)
        if (node == top)
            return true;
    return false;
}

}  // namespace

void XMLTree::Detach(TXMLNode& view) noexcept
{
    auto& state = view.state_;
    state.node = nullptr;
    state.tree = nullptr;
    state.children.reset();
    state.items.reset();
}

XMLTree::XMLTree(XMLDocPtr doc, const TXMLDocOptions& options, UnicodeString sourceFile, bool utf8Bom)
    : doc_(std::move(doc)),
      options_(options),
      sourceFile_(std::move(sourceFile)),
      utf8Bom_(utf8Bom)
{
}

XMLTree::~XMLTree()
{
    for (xmlNode* top = doc_->children; top && liveViews_ > 0; top = top->next)
        DetachSubtree(top);
}

std::shared_ptr<TXMLNode> XMLTree::View(xmlNode* node, TXMLNodeClass nodeClass)
{
    auto* canonical = static_cast<TXMLNode*>(node->_private);
    if (canonical && canonical->state_.nodeClass == nodeClass)
        return canonical->shared_from_this();
    for (auto* side : sideViews_)
        if (side->state_.node == node && side->state_.nodeClass == nodeClass)
            return side->shared_from_this();

    auto view = nodeClass ? nodeClass() : std::make_shared<TXMLNode>();
    if (canonical)
        sideViews_.push_back(view.get());
    else
        node->_private = view.get();
    auto& state = view->state_;
    state.node = node;
    state.tree = this;
    state.nodeClass = nodeClass;
    ++liveViews_;
    view->AfterConstruction();
    return view;
}

void XMLTree::ChildrenChanged(xmlNode* element)
{
    modified_ = true;
    DropIndexes(element);
}

void XMLTree::DropIndexes(xmlNode* element) noexcept
{
    if (auto* canonical = static_cast<TXMLNode*>(element->_private)) {
        canonical->state_.children.reset();
        canonical->state_.items.reset();
    }
    for (auto* side : sideViews_)
        if (side->state_.node == element) {
            side->state_.children.reset();
            side->state_.items.reset();
        }
}

void XMLTree::RemoveNode(xmlNode* node)
{
    xmlNode* parent = node->parent;
    DetachSubtree(node);
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    if (parent)
        ChildrenChanged(parent);
}

// Views exist for the root and for the children of elements, of any type (ChildIndex lists
// only an element's children), so the walk descends into elements alone; an entity
// reference's children belong to the entity declaration.
void XMLTree::DetachSubtree(xmlNode* top) noexcept
{
    for (xmlNode* node = top; node && liveViews_ > 0;) {
        if (auto* view = static_cast<TXMLNode*>(node->_private)) {
            Detach(*view);
            node->_private = nullptr;
            --liveViews_;
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node != top && !node->next)
            node = node->parent;
        node = node == top ? nullptr : node->next;
    }
    const auto inside = std::remove_if(sideViews_.begin(), sideViews_.end(), [&](TXMLNode* side) {
        if (!IsInside(side->state_.node, top))
            return false;
        Detach(*side);
        --liveViews_;
        return true;
    });
    sideViews_.erase(inside, sideViews_.end());
}

xmlNode* XMLTree::NodeOf(const TXMLNode& view)
{
    if (!view.state_.node)
        throw EXMLDocError(DetachedMessage);
    return view.state_.node;
}

XMLTree& XMLTree::TreeOf(const TXMLNode& view)
{
    NodeOf(view);
    return *view.state_.tree;
}

void XMLTree::Forget(TXMLNode& view) noexcept
{
    auto& state = view.state_;
    if (!state.tree)
        return;
    XMLTree& tree = *state.tree;
    if (state.node->_private == &view)
        state.node->_private = nullptr;
    else
        std::erase(tree.sideViews_, &view);
    --tree.liveViews_;
    Detach(view);
}

TXMLNodeClass XMLTree::ChildClass(const TXMLNode& parent, const xmlNode* child)
{
    const auto& state = parent.state_;
    if (child->type != XML_ELEMENT_NODE || state.registrationCount == 0)
        return nullptr;
    const auto registeredNamespace = NamespaceOf(state.node);
    const auto matches = [&](const TXMLNode::State::Registration& registration) {
        return NameMatches(child, registration.tag) && SameNamespace(NamespaceOf(child), registeredNamespace);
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

const std::vector<xmlNode*>& XMLTree::ChildIndex(TXMLNode& view)
{
    const xmlNode* node = NodeOf(view);
    const bool element = node->type == XML_ELEMENT_NODE;
    return Indexed(view.state_.children, node, [element](const xmlNode*) { return element; });
}

}  // namespace xmlnode::detail
