/*
 * Checks how a TXMLNodeCollection picks its items from the children of its node and leaves the
 * other children alone. Bind views the root of a loaded document as a TList, which names the item
 * tag and class; the tests then change the list and compare counts, item texts and saved bytes.
 * Two kinds of index are in play: Nodes, Delete and Remove count items only, while AddItem counts
 * all child nodes. Several tests ask for Count before a change, so that an item list kept from
 * then on would show if it went stale.
 */
#include "xmlnode/XMLNodeCollection.h"

#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "tests/xmlnode/LoadedXML.h"

namespace {

using test_support::PrintTo;

// Serves as a mark that a node was really made as a TItem.
class IItem : public virtual IXMLNode {};
class TItem : public TXMLNode, public virtual IItem {};

class TList : public TXMLNodeCollection {
public:
    void AfterConstruction() override
    {
        // Ties the tag to the class, so that children with this name are viewed as TItem. The tag
        // set next decides which children count as items and what AddItem creates.
        RegisterChildNode(u"item", xmlnode::NodeClass<TItem>());
        SetItemTag(u"item");
        SetItemInterface<IItem>();
        TXMLNodeCollection::AfterConstruction();
    }
    using TXMLNodeCollection::AddItem;
    using TXMLNodeCollection::List;
};

// Gives null when the root is not named list, because the binding is then a plain node.
std::shared_ptr<TList> Bind(LoadedXML& xml)
{
    return std::dynamic_pointer_cast<TList>(xml.doc.GetDocBinding(u"list", xmlnode::NodeClass<TList>(), u""));
}

// Reads through List() and not through Nodes, so its count and its items are covered as well.
std::vector<UnicodeString> ItemTexts(TList& list)
{
    std::vector<UnicodeString> texts;
    const auto items = list.List();
    for (int i = 0; i < items->Count(); ++i)
        texts.push_back(items->Get(i)->Text());
    return texts;
}

using Texts = std::vector<UnicodeString>;

struct ItemsCase {
    const char* name;
    const char* document;
    Texts items;
};

class CollectionItems : public testing::TestWithParam<ItemsCase> {};

TEST_P(CollectionItems, AreTheItemChildrenInDocumentOrder)
{
    LoadedXML xml(GetParam().document);
    const auto list = Bind(xml);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), static_cast<int>(GetParam().items.size()));
    EXPECT_EQ(ItemTexts(*list), GetParam().items);
    // Counting and reading items must not count as a change.
    EXPECT_FALSE(xml.doc.Modified());
}

// An item is a direct child element with the exact tag, in the collection's namespace. Item with a
// capital, an item deeper down and one in urn:y all fail this, and the last case shows that the
// search goes on after such a child.
INSTANTIATE_TEST_SUITE_P(Table, CollectionItems,
    testing::Values(ItemsCase{"None", "<list><other/> <!--item--></list>", {}},
        ItemsCase{"CommentBetween", "<list><item>0</item><!--c--><item>1</item></list>", {u"0", u"1"}},
        ItemsCase{
            "OtherElementsBetween", "<list> <x/><item>0</item>t<Item>no</Item><item>1</item></list>", {u"0", u"1"}},
        ItemsCase{"NestedItemsNotCounted", "<list><item>0</item><x><item>no</item></x></list>", {u"0"}},
        ItemsCase{"OtherNamespaceNotCounted", "<list><item>0</item><item xmlns=\"urn:y\">no</item></list>", {u"0"}},
        ItemsCase{"NamespaceLeftAndTakenAgain",
            "<list><item>0</item><item xmlns=\"urn:y\">no</item><item>1</item></list>", {u"0", u"1"}}),
    test_support::RowName);

TEST(TXMLNodeCollection, ItemIndexOutsideTheItemsFails)
{
    LoadedXML xml("<list><item/><x/></list>");
    const auto list = Bind(xml);
    EXPECT_NO_THROW(list->Nodes(0));
    // The element x is the second child but not an item, so item index 1 is already past the end.
    EXPECT_THROW(list->Nodes(1), EListError);
    EXPECT_THROW(list->Nodes(-1), EListError);
    EXPECT_THROW(list->List()->Get(1), EListError);
}

struct Adding {
    const char* name;
    // An index among all children, comments included; -1 appends.
    int position;
    const char* saved;
};

class AddItem : public testing::TestWithParam<Adding> {};

TEST_P(AddItem, CreatesAnEmptyItemAtTheChildPosition)
{
    LoadedXML xml("<list><item>0</item><!--c--><item>1</item></list>");
    const auto list = Bind(xml);
    // Counts before the insertion, so the later count of 3 also proves that the first result was
    // not kept.
    ASSERT_EQ(list->Count(), 2);
    const auto added = list->AddItem(GetParam().position);
    EXPECT_NE(std::dynamic_pointer_cast<IItem>(added), nullptr);
    added->SetText(u"new");
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(xml.doc.Modified());
    EXPECT_EQ(xml.Saved(), std::string("<?xml version=\"1.0\"?>\n") + GetParam().saved + "\n");
}

// With the children item, comment, item, position 2 falls between the comment and the second item.
// Position 3 equals the child count and appends, just as -1 does.
INSTANTIATE_TEST_SUITE_P(Table, AddItem,
    testing::Values(Adding{"Append", -1, "<list><item>0</item><!--c--><item>1</item><item>new</item></list>"},
        Adding{"First", 0, "<list><item>new</item><item>0</item><!--c--><item>1</item></list>"},
        Adding{"BeforeComment", 1, "<list><item>0</item><item>new</item><!--c--><item>1</item></list>"},
        Adding{"AfterComment", 2, "<list><item>0</item><!--c--><item>new</item><item>1</item></list>"},
        Adding{"AtChildCount", 3, "<list><item>0</item><!--c--><item>1</item><item>new</item></list>"}),
    test_support::RowName);

TEST(TXMLNodeCollection, InsertPositionBeyondTheChildrenFails)
{
    LoadedXML xml("<list><item/></list>");
    const auto list = Bind(xml);
    // With one child, -1, 0 and 1 are valid, so 2 and -2 are the nearest values outside. A refused
    // insertion leaves the document unmodified.
    EXPECT_THROW(list->AddItem(2), EListError);
    EXPECT_THROW(list->AddItem(-2), EListError);
    EXPECT_FALSE(xml.doc.Modified());
}

TEST(TXMLNodeCollection, AddedItemTakesTheCollectionsNamespace)
{
    LoadedXML xml("<p:list xmlns:p=\"urn:x\"><p:item/></p:list>");
    const auto list
        = std::dynamic_pointer_cast<TList>(xml.doc.GetDocBinding(u"list", xmlnode::NodeClass<TList>(), u""));
    // The new item has to carry the prefix p as well: without the collection's namespace it would
    // not be counted as an item. The declaration on the root is reused and not written again.
    list->AddItem(-1);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(xml.Saved(), "<?xml version=\"1.0\"?>\n<p:list xmlns:p=\"urn:x\"><p:item/><p:item/></p:list>\n");
}

TEST(TXMLNodeCollection, DeleteRemoveAndClearTakeOnlyItems)
{
    LoadedXML xml("<list><item>0</item><!--c--><item>1</item><x/><item>2</item><item>3</item></list>");
    const auto list = Bind(xml);
    // Index 1 is the item holding 1, not the comment, which is the second child.
    list->Delete(1);
    EXPECT_EQ(ItemTexts(*list), (Texts{u"0", u"2", u"3"}));
    // Remove returns the index the item had, here 2 for the one holding 3. For x, a child but no
    // item, it returns -1 and leaves it in place.
    EXPECT_EQ(list->Remove(list->Nodes(2)), 2);
    EXPECT_EQ(list->Remove(list->ChildNodes()->Nodes(u"x")), -1);
    EXPECT_EQ(ItemTexts(*list), (Texts{u"0", u"2"}));
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(xml.Saved(), "<?xml version=\"1.0\"?>\n<list><!--c--><x/></list>\n");
}

// Nodes are told apart by document too: the same place in a twin document is not an item here.
TEST(TXMLNodeCollection, ANodeOfAnotherDocumentIsNeitherFoundNorRemoved)
{
    const std::string bytes = "<list><item>0</item><item>1</item></list>";
    LoadedXML xml(bytes);
    LoadedXML twin(bytes);
    const auto list = Bind(xml);
    const auto other = Bind(twin);
    EXPECT_EQ(list->List()->IndexOf(other->Nodes(1)), -1);
    // The plain child list has to make the same distinction as the item list.
    EXPECT_EQ(list->ChildNodes()->IndexOf(other->Nodes(1)), -1);
    EXPECT_EQ(list->Remove(other->Nodes(1)), -1);
    EXPECT_EQ(ItemTexts(*list), (Texts{u"0", u"1"}));
}

TEST(TXMLNodeCollection, ViewsOfARemovedItemFailCleanly)
{
    LoadedXML xml("<list><item><part>p</part></item></list>");
    const auto list = Bind(xml);
    const auto item = list->Nodes(0);
    const auto part = item->ChildNodes()->Nodes(u"part");
    list->Delete(0);
    // The document is still open here, so a check for a closed document would not catch this. The
    // nodes inside the removed item have to fail together with it.
    EXPECT_THROW(item->Text(), EXMLDocError);
    EXPECT_THROW(part->Text(), EXMLDocError);
    EXPECT_THROW(item->ChildNodes(), EXMLDocError);
    EXPECT_EQ(list->Count(), 0);
}

TEST(TXMLNodeCollection, ItemsFollowChildrenAddedThroughTheChildList)
{
    LoadedXML xml("<list><item>0</item></list>");
    const auto list = Bind(xml);
    ASSERT_EQ(list->Count(), 1);
    // Creates x through the child list, behind the collection's back. AddItem(0) then still has to
    // place the new item before the existing one.
    list->ChildNodes()->Nodes(u"x");
    list->AddItem(0)->SetText(u"new");
    EXPECT_EQ(ItemTexts(*list), (Texts{u"new", u"0"}));
}

TEST(TXMLNodeCollection, ItemCreatedByNameAfterCountingIsCounted)
{
    LoadedXML xml("<list><x/></list>");
    const auto list = Bind(xml);
    ASSERT_EQ(list->Count(), 0);
    // The name matches the item tag, so the child created here is an item although AddItem had no
    // part in it, and the count of 0 taken before must not last.
    list->ChildNodes()->Nodes(u"item")->SetText(u"0");
    list->AddItem(-1)->SetText(u"1");
    EXPECT_EQ(ItemTexts(*list), (Texts{u"0", u"1"}));
}

}  // namespace
