/*
 * Presents the children of one element that carry a given tag, and whose view class offers a given
 * interface, as a numbered list. SetItemTag and SetItemFilter define what an item is and drop the
 * index built under the former definition; ItemIndex rebuilds it on the next use. Counting,
 * reading and removing all go through that index, so they agree on the numbering. AddItem differs:
 * its index is a position among all children, text and comments included.
 */
#include "xmlnode/XMLNodeCollection.h"

#include <algorithm>
#include <utility>

#include <libxml/tree.h>

#include "xmlnode/detail/XMLText.h"
#include "xmlnode/detail/XMLTree.h"

using namespace xmlnode::detail;

namespace {

// The item namespace's declaration in scope at the element, or one declared on the item.
xmlNs* ItemNamespace(xmlNode* element, xmlNode* item, const std::string& uri)
{
    // Without a URI the item is left in no namespace. A declaration already in scope is reused, so
    // the item shares its prefix; failing that, the URI becomes the default namespace on the item
    // itself.
    if (uri.empty())
        return nullptr;
    if (xmlNs* inScope = xmlSearchNsByHref(element->doc, element, AsXML(uri)))
        return inScope;
    return xmlNewNs(item, AsXML(uri), nullptr);
}

}  // namespace

struct TXMLNodeCollection::Items {
    // The false marks this as a list of items and not of all children, so asking it for a missing
    // name throws and does not append an element.
    explicit Items(TXMLNodeCollection& collection) : list(collection, &ItemIndex, false) {}

    // What List() hands out, as the children list is (see TXMLNode::ChildNodes).
    XMLNodeList list;
    std::string tag;  // UTF-8
    std::string namespaceURI;
    bool (*offersItemInterface)(const IXMLNode&) = nullptr;
    // Whether a class offers the item interface, asked once per class of an unbound instance.
    std::vector<std::pair<TXMLNodeClass, bool>> offers;
};

TXMLNodeCollection::TXMLNodeCollection() : items_(std::make_unique<Items>(*this)) {}

// Defined here because unique_ptr can destroy Items only where the type is complete.
TXMLNodeCollection::~TXMLNodeCollection() = default;

void TXMLNodeCollection::AfterConstruction()
{
    // Needs the bound node, so it cannot move to the constructor. A derived class that overrides
    // this method must call it, or AddItem creates items without a namespace.
    items_->namespaceURI = NamespaceOf(XMLTree::NodeOf(*this));
    TXMLNode::AfterConstruction();
}

void TXMLNodeCollection::SetItemTag(const UnicodeString& tagName)
{
    items_->tag = rtl::ToUtf8(tagName);
    XMLTree::StateOf(*this).items.reset();
}

void TXMLNodeCollection::SetItemFilter(bool (*offersItemInterface)(const IXMLNode&))
{
    items_->offersItemInterface = offersItemInterface;
    // The remembered answers were given for the previous interface and would be wrong for the new
    // one.
    items_->offers.clear();
    XMLTree::StateOf(*this).items.reset();
}

bool TXMLNodeCollection::OffersItemInterface(TXMLNodeClass nodeClass)
{
    // With no filter set, the tag alone decides.
    if (!items_->offersItemInterface)
        return true;
    for (const auto& [known, offers] : items_->offers)
        if (known == nodeClass)
            return offers;
    // A null class stands for a plain view, so a plain TXMLNode is asked in its place. The probe
    // is not bound to a node and its AfterConstruction does not run, so the filter may look at its
    // type but not at its content.
    const auto probe = nodeClass ? nodeClass() : std::make_shared<TXMLNode>();
    const bool offers = items_->offersItemInterface(*probe);
    items_->offers.emplace_back(nodeClass, offers);
    return offers;
}

const std::vector<xmlNode*>& TXMLNodeCollection::ItemIndex(TXMLNode& view)
{
    // The cast holds because this function is passed on just by Items, with its owning collection,
    // and called directly with *this.
    auto& collection = static_cast<TXMLNodeCollection&>(view);
    const xmlNode* element = XMLTree::NodeOf(view);
    // Items share their name (a parsed document keeps one copy of each) and mostly their
    // namespace: the answer for one child holds for the next that has both.
    const xmlChar* lastName = nullptr;
    const xmlNs* lastNamespace = nullptr;
    bool lastIsItem = false;
    return XMLTree::Indexed(XMLTree::StateOf(view).items, element, [&](const xmlNode* child) {
        if (child->type != XML_ELEMENT_NODE)
            return false;
        // Comparing pointers is enough: an equal name stored elsewhere merely causes a second
        // evaluation with the same result. For children a, a, b sharing one namespace, and one
        // copy of each name, the test below runs twice.
        if (child->name != lastName || child->ns != lastNamespace) {
            lastName = child->name;
            lastNamespace = child->ns;
            // The tag is compared first, so no probe is made for the class of a child with another
            // name.
            lastIsItem = collection.items_->tag == reinterpret_cast<const char*>(child->name)
                && collection.OffersItemInterface(XMLTree::ChildClass(view, child));
        }
        return lastIsItem;
    });
}

xmlNode* TXMLNodeCollection::ItemAt(int index)
{
    const auto& items = ItemIndex(*this);
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        throw EListError(index);
    return items[static_cast<std::size_t>(index)];
}

int TXMLNodeCollection::Count() { return static_cast<int>(ItemIndex(*this).size()); }

IXMLNodePtr TXMLNodeCollection::Nodes(int index) { return List()->Get(index); }

void TXMLNodeCollection::Clear()
{
    // A copy, because ItemIndex returns a reference to an index that the removals below put out of
    // date.
    const auto items = ItemIndex(*this);
    XMLTree& tree = XMLTree::TreeOf(*this);
    for (xmlNode* item : items)
        tree.RemoveNode(item);
}

void TXMLNodeCollection::Delete(int index) { XMLTree::TreeOf(*this).RemoveNode(ItemAt(index)); }

int TXMLNodeCollection::Remove(const IXMLNodePtr& node)
{
    const auto* view = dynamic_cast<const TXMLNode*>(node.get());
    // Covers a null reference as well as a view of another kind. A detached view is different:
    // NodeOf throws for it.
    if (!view)
        return -1;
    const xmlNode* wanted = XMLTree::NodeOf(*view);
    const auto& items = ItemIndex(*this);
    const auto found = std::find(items.begin(), items.end(), wanted);
    if (found == items.end())
        return -1;
    // Taken before the removal, since found points into the index that the removal outdates.
    const auto index = static_cast<int>(found - items.begin());
    XMLTree::TreeOf(*this).RemoveNode(*found);
    return index;
}

IXMLNodeListPtr TXMLNodeCollection::List()
{
    XMLTree::NodeOf(*this);
    return IXMLNodeListPtr(shared_from_this(), &items_->list);
}

std::shared_ptr<TXMLNode> TXMLNodeCollection::ItemView(int index) { return items_->list.ViewOf(ItemAt(index)); }

bool TXMLNodeCollection::ReadItemText(int index, std::u16string_view name, UnicodeString& text)
{
    return ReadChildTextOf(ItemAt(index), name, text);
}

bool TXMLNodeCollection::ReadItemText(
    int index, std::u16string_view step, std::u16string_view name, UnicodeString& text)
{
    const xmlNode* item = ItemAt(index);
    const xmlNode* between = XMLNodeList::ChildNamed(item, step);
    // XMLTree::ChildClass's test for a registered child, the name being matched already.
    if (!between || !SameNamespace(NamespaceOf(between), NamespaceOf(item)))
        return false;
    return ReadChildTextOf(between, name, text);
}

std::shared_ptr<TXMLNode> TXMLNodeCollection::AddItem(int index)
{
    xmlNode* element = XMLTree::NodeOf(*this);
    XMLTree& tree = XMLTree::TreeOf(*this);
    const auto& children = XMLTree::ChildIndex(*this);
    // Both ends are allowed: with three children, 0 inserts before the first, while 3 and -1
    // append.
    if (index < -1 || index > static_cast<int>(children.size()))
        throw EListError(index);
    xmlNode* item = xmlNewDocNode(element->doc, nullptr, AsXML(items_->tag), nullptr);
    if (!item)
        throw std::bad_alloc();
    // Done before linking, while the item belongs to no parent; the search for a declaration
    // therefore starts at the element.
    xmlSetNs(item, ItemNamespace(element, item, items_->namespaceURI));
    if (index == -1 || index == static_cast<int>(children.size())) {
        xmlAddChild(element, item);
        tree.ChildAppended();
    } else {
        xmlAddPrevSibling(children[static_cast<std::size_t>(index)], item);
        // An insertion shifts the position of every later child, so it is reported as a change of
        // the element's children and not as an append.
        tree.ChildrenChanged(element);
    }
    return tree.View(item, XMLTree::ChildClass(*this, item));
}
