/*
 * Presents some children of an element as a numbered list. ItemIndex picks them by local name and
 * by whether their view class offers the item interface, and keeps the result in the view's state;
 * access by number, counting and removal all rest on it. The tag and filter setters drop that
 * index, since it depends on both. AddItem differs in that its index counts all children, not just
 * items.
 */
#include "xmlnode/XMLNodeCollection.h"

#include <utility>

#include "xmlnode/detail/ElementNames.h"
#include "xmlnode/detail/XMLText.h"
#include "xmlnode/detail/XMLTree.h"

using namespace xmlnode::detail;

struct TXMLNodeCollection::Items {
    explicit Items(TXMLNodeCollection& collection) : list(collection, &ItemIndex, false) {}

    // What List() hands out, as the children list is (see TXMLNode::ChildNodes).
    XMLNodeList list;
    // Held in UTF-8 like the document's names, so ItemIndex compares without converting.
    std::string tag;  // UTF-8
    std::string namespaceURI;
    // Null means no filter: every class then passes.
    bool (*offersItemInterface)(const IXMLNode&) = nullptr;
    // Whether a class offers the item interface, asked once per class of an unbound instance.
    std::vector<std::pair<TXMLNodeClass, bool>> offers;
};

TXMLNodeCollection::TXMLNodeCollection() : items_(std::make_unique<Items>(*this)) {}

TXMLNodeCollection::~TXMLNodeCollection() = default;

// The namespace can be read only once the view is bound, hence not in the constructor. An override
// must call this one, or the URI that AddItem gives new items stays empty.
void TXMLNodeCollection::AfterConstruction()
{
    const NodeId node = XMLTree::NodeOf(*this);
    items_->namespaceURI = NamespaceOf(XMLTree::DocumentOf(*this), node);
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
    // These answers came from the previous function and say nothing about the new one.
    items_->offers.clear();
    XMLTree::StateOf(*this).items.reset();
}

bool TXMLNodeCollection::OffersItemInterface(TXMLNodeClass nodeClass)
{
    if (!items_->offersItemInterface)
        return true;
    for (const auto& [known, offers] : items_->offers)
        if (known == nodeClass)
            return offers;
    // A null class stands for a plain view, so a plain TXMLNode is asked. The probe has no node:
    // the filter may test its type but not call operations that need one.
    const auto probe = nodeClass ? nodeClass() : std::make_shared<TXMLNode>();
    const bool offers = items_->offersItemInterface(*probe);
    items_->offers.emplace_back(nodeClass, offers);
    return offers;
}

const std::vector<NodeId>& TXMLNodeCollection::ItemIndex(TXMLNode& view)
{
    auto& collection = static_cast<TXMLNodeCollection&>(view);
    const NodeId element = XMLTree::NodeOf(view);
    const Document& document = XMLTree::DocumentOf(view);
    // Items share their name, namespace included: the answer for one child holds for the
    // next of the same name.
    NameId lastName = 0;
    // Tells "no name seen yet" apart from a name whose id equals the initial value of lastName.
    bool known = false;
    bool lastIsItem = false;
    return XMLTree::Indexed(XMLTree::StateOf(view).items, document, element, [&](NodeId child) {
        // Text and comments leave the remembered name alone, so whitespace between like items
        // costs no new test. For children row, row, note, row the test below runs three times.
        if (document.Kind(child) != NodeKind::Element)
            return false;
        const NameId name = document.NameIdOf(child);
        if (!known || name != lastName) {
            lastName = name;
            known = true;
            // The tag is compared first, so classes are probed only for children with the right
            // name.
            lastIsItem = collection.items_->tag == document.NameOf(child).Local()
                && collection.OffersItemInterface(XMLTree::ChildClass(view, child));
        }
        return lastIsItem;
    });
}

NodeId TXMLNodeCollection::ItemAt(int index)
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
    // A copy, not a reference: RemoveNode changes the children this index was built from while the
    // loop is still running.
    const auto items = ItemIndex(*this);
    XMLTree& tree = XMLTree::TreeOf(*this);
    for (const NodeId item : items)
        tree.RemoveNode(item);
}

void TXMLNodeCollection::Delete(int index) { XMLTree::TreeOf(*this).RemoveNode(ItemAt(index)); }

// Found as the list of its items finds it: a node of another tree, or not among them, is not removed.
int TXMLNodeCollection::Remove(const IXMLNodePtr& node)
{
    // Taken before the removal, so the result is the place the node had.
    const int index = items_->list.IndexOf(node);
    if (index >= 0)
        Delete(index);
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
    const NodeId item = ItemAt(index);
    return ReadChildTextOf(XMLTree::DocumentOf(*this), item, name, text);
}

// Reads two levels down without making views: index 0, step "head" and name "id" give the text of
// id inside head of the first item. A missing or foreign step gives false and leaves text as it
// was; a bad index throws.
bool TXMLNodeCollection::ReadItemText(
    int index, std::u16string_view step, std::u16string_view name, UnicodeString& text)
{
    const NodeId item = ItemAt(index);
    const Document& document = XMLTree::DocumentOf(*this);
    const NodeId between = XMLNodeList::ChildNamed(document, item, step);
    // XMLTree::ChildClass's test for a registered child, the name being matched already.
    if (between == NoNode || !SameNamespace(NamespaceOf(document, between), NamespaceOf(document, item)))
        return false;
    return ReadChildTextOf(document, between, name, text);
}

// The index is a place among all children, with -1 for the end. With children comment, row, row,
// index 1 puts the new item before the first row, where it becomes item 0; index 3 appends like
// -1.
std::shared_ptr<TXMLNode> TXMLNodeCollection::AddItem(int index)
{
    const NodeId element = XMLTree::NodeOf(*this);
    XMLTree& tree = XMLTree::TreeOf(*this);
    Document& document = tree.Doc();
    const auto& children = XMLTree::ChildIndex(*this);
    // Checked before the element is made, so a bad index leaves the document as it was.
    if (index < -1 || index > static_cast<int>(children.size()))
        throw EListError(index);
    // In the item namespace's declaration in scope at the element, or one declared on the item.
    const NodeId item = NewElementInNamespace(document, element, items_->tag, items_->namespaceURI);
    if (index == -1 || index == static_cast<int>(children.size())) {
        document.Append(element, item);
        tree.ChildAppended();
    } else {
        // The neighbour is read from the index before the tree hears of the change, as the
        // positions in it hold only until then.
        document.InsertBefore(children[static_cast<std::size_t>(index)], item);
        tree.ChildrenChanged(element);
    }
    // The class is looked up as ItemIndex does it, so the caller gets the kind of view the item
    // was registered for.
    return tree.View(item, XMLTree::ChildClass(*this, item));
}
