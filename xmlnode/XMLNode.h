#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xmlnode/XMLIntf.h"
#include "xmlnode/XMLNodeList.h"

namespace xmlnode {

namespace detail {
class Document;
struct NodeIndex;
class XMLTree;
}  // namespace detail

// The TXMLNodeClass of T, as a typed view registers its children and a binding its root.
template <class T> TXMLNodeClass NodeClass()
{
    return []() -> std::shared_ptr<TXMLNode> { return std::make_shared<T>(); };
}

}  // namespace xmlnode

// The view of one node. Views are created, bound and kept by the document; callers only
// ever hold counted references to them.
class TXMLNode : public virtual IXMLNode, public std::enable_shared_from_this<TXMLNode> {
public:
    TXMLNode();
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;
    ~TXMLNode() override;

    // Runs once, right after the document has created the view and bound it to its node.
    virtual void AfterConstruction();

    TNodeType NodeType() const override;
    UnicodeString NodeName() const override;
    UnicodeString LocalName() const override;
    UnicodeString Prefix() const override;
    UnicodeString NamespaceURI() const override;
    IXMLNodeListPtr ChildNodes() override;
    bool HasChildNodes() const override;
    bool IsTextElement() const override;
    UnicodeString Text() const override;
    void SetText(const UnicodeString& text) override;
    xmlnode::NodeValue GetNodeValue() const override;
    void SetNodeValue(const UnicodeString& text) override;
    void SetNodeValue(int value) override;

    // The class the document created this view as; nullptr for a plain view.
    TXMLNodeClass ViewClass() const noexcept { return state_.nodeClass; }
    // ChildNodes()->Nodes(name), as the child's view itself: what typed accessors cast.
    std::shared_ptr<TXMLNode> ChildView(std::u16string_view name);
    // ChildNodes()->Nodes(name)->Text(), without a view of the child.
    UnicodeString ChildText(std::u16string_view name);
    // ChildText(name) into text, whose storage is kept, for a walk that only reads: false,
    // with nothing created, when there is no such child (ChildText appends one).
    bool ReadChildText(std::u16string_view name, UnicodeString& text);

protected:
    // Children of this element named tagName, in this element's namespace, are viewed as
    // childClass; the first matching registration wins.
    void RegisterChildNode(std::u16string_view tagName, TXMLNodeClass childClass);
    // ReadChildText(name, text) of the element node, which needs no view of it.
    static bool ReadChildTextOf(const xmlnode::detail::Document& document, xmlnode::detail::NodeId node,
        std::u16string_view name, UnicodeString& text);

private:
    // The document's tree binds, indexes and detaches views through this state.
    friend class xmlnode::detail::XMLTree;
    // What a view knows about itself. node is NoNode and tree null once the view is detached
    // (its node removed, or its document closed); every operation checks that first.
    struct State {
        // In the view's own namespace, which is its element's: no operation changes the
        // namespace of an element that is already in the tree.
        struct Registration {
            UnicodeString tag;
            TXMLNodeClass nodeClass = nullptr;
        };
        // A typed view registers one or two classes; those are kept inside the view, so that
        // making one (a walk makes one per member) allocates nothing for them.
        static constexpr std::size_t InlineRegistrations = 2;

        xmlnode::detail::NodeId node = xmlnode::detail::NoNode;
        xmlnode::detail::XMLTree* tree = nullptr;
        TXMLNodeClass nodeClass = nullptr;  // the class the view was created as; nullptr: plain
        // In order of registration: the first registrationCount (up to InlineRegistrations)
        // in inlineRegistrations, the rest in moreRegistrations.
        std::array<Registration, InlineRegistrations> inlineRegistrations;
        std::size_t registrationCount = 0;
        std::vector<Registration> moreRegistrations;
        // Indexes of the element's children and of its collection items.
        std::unique_ptr<xmlnode::detail::NodeIndex> children;
        std::unique_ptr<xmlnode::detail::NodeIndex> items;
    };
    State state_;
    // What ChildNodes() hands out; it shares the view's count.
    xmlnode::detail::XMLNodeList childList_;
};

namespace xmlnode {

// The cast typed accessors make to the class their parent registered for a child: a view
// created as T is taken as I directly; any other goes through InterfaceCast, which fails with
// EIntfCastError unless it offers I.
template <class I, class T> std::shared_ptr<I> TypedView(std::shared_ptr<TXMLNode> view)
{
    if (view->ViewClass() == NodeClass<T>())
        return std::static_pointer_cast<T>(std::move(view));
    return InterfaceCast<I>(std::move(view));
}

}  // namespace xmlnode
