#pragma once

#include <memory>
#include <vector>

#include "xmlnode/XMLNode.h"

// The view of an element that holds a list of like children (see IXMLNodeCollection).
class TXMLNodeCollection : public TXMLNode, public virtual IXMLNodeCollection {
public:
    TXMLNodeCollection();
    ~TXMLNodeCollection() override;

    // Takes the item namespace from the element's own namespace.
    void AfterConstruction() override;

    int Count() override;
    IXMLNodePtr Nodes(int index) override;
    void Clear() override;
    void Delete(int index) override;
    int Remove(const IXMLNodePtr& node) override;

    // For a walk that only reads, without a view of the item: ItemView(index)'s
    // ReadChildText(name, text). EListError outside the items.
    bool ReadItemText(int index, std::u16string_view name, UnicodeString& text);
    // The same one step further down, where step is the one child the item's class registers
    // under that tag: read only when step stands in the item's namespace, as a registered
    // child is then viewed as the class registered; false, with nothing created, otherwise.
    bool ReadItemText(int index, std::u16string_view step, std::u16string_view name, UnicodeString& text);

protected:
    void SetItemTag(const UnicodeString& tagName);
    template <class I> void SetItemInterface()
    {
        SetItemFilter([](const IXMLNode& node) { return dynamic_cast<const I*>(&node) != nullptr; });
    }
    // The items, in document order.
    IXMLNodeListPtr List();
    // List()->Get(index), as the item's view itself: what typed accessors cast.
    std::shared_ptr<TXMLNode> ItemView(int index);
    // A new, empty item element: appended after all children for index -1, otherwise
    // inserted at that child position (EListError outside [0, child count]).
    std::shared_ptr<TXMLNode> AddItem(int index);

private:
    void SetItemFilter(bool (*offersItemInterface)(const IXMLNode&));
    // The items' nodes, indexed in one pass until the element's children change.
    static const std::vector<xmlnode::detail::NodeId>& ItemIndex(TXMLNode& collection);
    bool OffersItemInterface(TXMLNodeClass nodeClass);
    xmlnode::detail::NodeId ItemAt(int index);
    struct Items;
    std::unique_ptr<Items> items_;
};
