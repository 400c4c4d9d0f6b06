/*
 * Checks how a loaded document is searched, extended, read and written through its nodes. Most
 * tests are tables: a row holds a document and the outcome, LoadedXML parses the document, and the
 * test body works on the root element's child list, then looks at the returned node, at Modified()
 * or at the saved text. Nodes() and FindNode() differ in what they do about a missing child, which
 * decides whether a lookup can change the document. The last tests cover the order and indexes of
 * the list, the parts of a name, and children viewed as registered classes.
 */
#include "xmlnode/XMLNode.h"

#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "tests/xmlnode/LoadedXML.h"
#include "xmlnode/VarToInt.h"

namespace {

using test_support::PrintTo;

// One search among the root's children. Where two elements carry the wanted local name, their
// texts differ, so foundText also tells which one was taken.
struct Lookup {
    const char* name;
    const char* document;
    const char16_t* wanted;
    const char16_t* foundText;  // nullptr: no such child
};

class ChildByName : public testing::TestWithParam<Lookup> {};

TEST_P(ChildByName, FindsTheFirstMatchingElement)
{
    LoadedXML xml(GetParam().document);
    // The walk that only reads finds the same child and creates nothing where there is none.
    UnicodeString read = u"before";
    // A missing child is reported by returning false, with the output argument left as it was; the
    // marker "before" makes that visible.
    const bool wasRead
        = std::dynamic_pointer_cast<TXMLNode>(xml.doc.DocumentElement())->ReadChildText(GetParam().wanted, read);
    // Looked at before FindNode runs, so that a change made by ReadChildText is not put down to
    // the other lookup.
    EXPECT_FALSE(xml.doc.Modified());
    const auto found = xml.doc.DocumentElement()->ChildNodes()->FindNode(GetParam().wanted);
    if (!GetParam().foundText) {
        EXPECT_EQ(found, nullptr);
        EXPECT_FALSE(wasRead);
        EXPECT_EQ(read, u"before");
        return;
    }
    // Fatal if it fails, because the next line dereferences the node.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Text(), GetParam().foundText);
    EXPECT_TRUE(wasRead);
    EXPECT_EQ(read, GetParam().foundText);
}

// A name with a prefix has to equal the whole node name; one without is compared with the local
// name, and then the namespaces count as well. In OtherNamespaceSkipped the parent is in urn:x and
// the first b in urn:y, so the second b, with text 2, is the match. A parent without a namespace
// accepts a child from another one.
INSTANTIATE_TEST_SUITE_P(Table, ChildByName,
    testing::Values(Lookup{"FirstOfTwo", "<r><b>1</b><b>2</b></r>", u"b", u"1"},
        Lookup{"AfterCommentAndText", "<r> <!--b--> x <b>1</b></r>", u"b", u"1"},
        Lookup{"LetterCaseCounts", "<r><B>1</B></r>", u"b", nullptr},
        Lookup{"ByLocalName", "<r xmlns:p=\"urn:x\"><p:b>1</p:b></r>", u"b", u"1"},
        Lookup{"ByNodeName", "<r xmlns:p=\"urn:x\"><p:b>1</p:b></r>", u"p:b", u"1"},
        Lookup{"WrongPrefix", "<r xmlns:p=\"urn:x\"><p:b>1</p:b></r>", u"q:b", nullptr},
        Lookup{
            "ParentNamespaceIgnoringCase", "<p:r xmlns:p=\"urn:X\" xmlns:q=\"URN:x\"><q:b>1</q:b></p:r>", u"b", u"1"},
        Lookup{"OtherNamespaceSkipped", "<r xmlns=\"urn:x\"><b xmlns=\"urn:y\">1</b><b>2</b></r>", u"b", u"2"},
        Lookup{"NoNamespaceParentTakesAny", "<r><b xmlns=\"urn:y\">1</b></r>", u"b", u"1"},
        Lookup{"TextIsNoElement", "<r>b</r>", u"#text", nullptr}),
    test_support::RowName);

// A document whose root lacks a matching b, and the complete saved output after b was asked for,
// with the XML declaration and the final line break.
struct Creation {
    const char* name;
    const char* document;
    const char* saved;
};

class AutoCreate : public testing::TestWithParam<Creation> {};

TEST_P(AutoCreate, AppendsTheMissingChildLastInTheParentsNamespace)
{
    LoadedXML xml(GetParam().document);
    // Nodes() creates what it does not find; LoadedXML's default options allow that, whereas
    // MissingChildWithoutAutoCreateFails passes an empty set.
    const auto created = xml.doc.DocumentElement()->ChildNodes()->Nodes(u"b");
    EXPECT_TRUE(xml.doc.Modified());
    EXPECT_EQ(created->LocalName(), u"b");
    EXPECT_EQ(created->NamespaceURI(), xml.doc.DocumentElement()->NamespaceURI());
    EXPECT_EQ(xml.Saved(), GetParam().saved);
}

// The new element takes over the parent's prefix, as p:b under p:r shows. In DefaultNamespace the
// existing b has left the namespace through xmlns="", so it does not match and a second b is
// appended; that one needs no declaration of its own, as it inherits urn:x.
INSTANTIATE_TEST_SUITE_P(Table, AutoCreate,
    testing::Values(Creation{"Empty", "<r/>", "<?xml version=\"1.0\"?>\n<r><b/></r>\n"},
        Creation{"AfterOthers", "<r><a/> <!--c--></r>", "<?xml version=\"1.0\"?>\n<r><a/> <!--c--><b/></r>\n"},
        Creation{
            "Prefixed", "<p:r xmlns:p=\"urn:x\"/>", "<?xml version=\"1.0\"?>\n<p:r xmlns:p=\"urn:x\"><p:b/></p:r>\n"},
        Creation{"DefaultNamespace", "<r xmlns=\"urn:x\"><b xmlns=\"\"/></r>",
            "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:x\"><b xmlns=\"\"/><b/></r>\n"}),
    test_support::RowName);

TEST(TXMLNode, FoundChildLeavesTheDocumentUnchanged)
{
    LoadedXML xml("<r><b/></r>");
    // The same call that creates a missing child must not mark the document as modified when the
    // child exists.
    xml.doc.DocumentElement()->ChildNodes()->Nodes(u"b");
    EXPECT_FALSE(xml.doc.Modified());
}

TEST(TXMLNode, MissingChildWithoutAutoCreateFails)
{
    LoadedXML xml("<r/>", {});
    // With no options set the lookup throws instead of creating, and it must do so before touching
    // the document.
    EXPECT_THROW(xml.doc.DocumentElement()->ChildNodes()->Nodes(u"b"), EXMLDocError);
    EXPECT_FALSE(xml.doc.Modified());
}

struct TextCase {
    const char* name;
    const char* document;
    const char16_t* text;  // nullptr: the text rule fails
};

class TextRule : public testing::TestWithParam<TextCase> {};

// Text(), ReadChildText() and SetText() have to apply the same rule: an element holds nothing or a
// single text or CDATA node, and anything else fails with the same message.
TEST_P(TextRule, ReadsOneTextOrFailsNamingTheElement)
{
    LoadedXML xml(GetParam().document);
    const auto root = std::dynamic_pointer_cast<TXMLNode>(xml.doc.DocumentElement());
    // The child exists in every row, so this lookup creates nothing.
    const auto element = root->ChildNodes()->Nodes(u"p:s");
    UnicodeString read;
    if (GetParam().text) {
        EXPECT_EQ(element->Text(), GetParam().text);
        EXPECT_TRUE(root->ReadChildText(u"p:s", read));
        EXPECT_EQ(read, GetParam().text);
        return;
    }
    // Built by the same factory as the real error, so the comparison pins the element's name,
    // prefix included, and not the wording.
    const auto expected = EXMLDocError::NotSingleTextNode(u"p:s").Message();
    try {
        element->Text();
        // FAIL() returns from the test body, so it is reached when nothing was thrown and the
        // catch below does not swallow it.
        FAIL() << "read";
    } catch (const EXMLDocError& error) {
        EXPECT_EQ(error.Message(), expected);
    }
    try {
        root->ReadChildText(u"p:s", read);
        FAIL() << "read in place";
    } catch (const EXMLDocError& error) {
        EXPECT_EQ(error.Message(), expected);
    }
    try {
        // Writing is refused too, so mixed content is not silently replaced by a text.
        element->SetText(u"x");
        FAIL() << "written";
    } catch (const EXMLDocError& error) {
        EXPECT_EQ(error.Message(), expected);
    }
}

// A macro and not a constant, because adjacent string literals are joined at compile time. It
// declares the prefix p that the rows use.
#define ROOT "<r xmlns:p=\"urn:x\">"
// An empty element reads as an empty text and is no failure, while a lone comment is one. Blanks
// around a text are kept and &amp; is decoded.
INSTANTIATE_TEST_SUITE_P(Table, TextRule,
    testing::Values(TextCase{"Empty", ROOT "<p:s/></r>", u""},
        TextCase{"Text", ROOT "<p:s> a&amp;b </p:s></r>", u" a&b "},
        TextCase{"CData", ROOT "<p:s><![CDATA[<x>]]></p:s></r>", u"<x>"},
        TextCase{"ChildElement", ROOT "<p:s><x/></p:s></r>", nullptr},
        TextCase{"TextAndComment", ROOT "<p:s>a<!--c--></p:s></r>", nullptr},
        TextCase{"CommentOnly", ROOT "<p:s><!--c--></p:s></r>", nullptr}),
    test_support::RowName);
#undef ROOT

// The setter is a function so that one table can call different methods and overloads; saved
// leaves out the declaration and the final line break, which the test adds.
struct Setting {
    const char* name;
    const char* document;
    std::function<void(IXMLNode&)> set;
    const char* saved;
};

class SetValue : public testing::TestWithParam<Setting> {};

TEST_P(SetValue, ReplacesOrAddsTheTextAndChangesTheDocument)
{
    LoadedXML xml(GetParam().document);
    // Each document already contains s, so the modification checked next comes from the setter and
    // not from creating the child.
    GetParam().set(*xml.doc.DocumentElement()->ChildNodes()->Nodes(u"s"));
    EXPECT_TRUE(xml.doc.Modified());
    EXPECT_EQ(xml.Saved(), std::string("<?xml version=\"1.0\"?>\n") + GetParam().saved + "\n");
}

// Markup characters are escaped on saving, so a<b becomes a&lt;b. A CDATA section stays one when
// its text is replaced. The integers cover a sign and the largest 32-bit value.
INSTANTIATE_TEST_SUITE_P(Table, SetValue,
    testing::Values(
        Setting{"TextIntoEmpty", "<r><s/></r>", [](IXMLNode& n) { n.SetNodeValue(u"a<b"); }, "<r><s>a&lt;b</s></r>"},
        Setting{"TextReplaced", "<r><s>old</s></r>", [](IXMLNode& n) { n.SetText(u"&new"); }, "<r><s>&amp;new</s></r>"},
        Setting{"CDataKept", "<r><s><![CDATA[old]]></s></r>", [](IXMLNode& n) { n.SetText(u"new"); },
            "<r><s><![CDATA[new]]></s></r>"},
        Setting{"NegativeInteger", "<r><s/></r>", [](IXMLNode& n) { n.SetNodeValue(-5); }, "<r><s>-5</s></r>"},
        Setting{"IntegerReplaces", "<r><s>1</s></r>", [](IXMLNode& n) { n.SetNodeValue(2147483647); },
            "<r><s>2147483647</s></r>"}),
    test_support::RowName);

TEST(TXMLNode, ValueIsNullWhenTheTextIsEmpty)
{
    LoadedXML xml("<r><a/><b>7</b></r>");
    const auto children = xml.doc.DocumentElement()->ChildNodes();
    // An empty element yields no value at all, not an empty string.
    EXPECT_EQ(children->Nodes(u"a")->GetNodeValue(), std::nullopt);
    EXPECT_EQ(VarToInt(children->Nodes(u"b")->GetNodeValue()), 7);
}

TEST(TXMLNode, ChildNodesListEveryKindInDocumentOrder)
{
    // Four neighbouring nodes of different kinds, at indexes 0 to 3: blank or not, the list leaves
    // none of them out, so e is at index 2 although it is the first element.
    LoadedXML xml("<r>t<!--c--><e/><![CDATA[d]]></r>");
    const auto children = xml.doc.DocumentElement()->ChildNodes();
    ASSERT_EQ(children->Count(), 4);
    std::vector<TNodeType> kinds;
    for (int i = 0; i < children->Count(); ++i)
        kinds.push_back(children->Get(i)->NodeType());
    EXPECT_EQ(kinds, (std::vector{TNodeType::ntText, TNodeType::ntComment, TNodeType::ntElement, TNodeType::ntCData}));
    EXPECT_EQ(children->IndexOf(children->Nodes(u"e")), 2);
    // With four entries, 4 is the first index past the end; both sides of the range throw.
    EXPECT_THROW(children->Get(4), EListError);
    EXPECT_THROW(children->Get(-1), EListError);
}

TEST(TXMLNode, ListSeesAChildCreatedAfterItWasIndexed)
{
    LoadedXML xml("<r><a/></r>");
    const auto children = xml.doc.DocumentElement()->ChildNodes();
    // Counting first matters: the list has been walked before b is added, so an index kept from
    // that walk would show up as a stale count below.
    ASSERT_EQ(children->Count(), 1);
    children->Nodes(u"b");
    ASSERT_EQ(children->Count(), 2);
    EXPECT_EQ(children->Get(1)->NodeName(), u"b");
}

TEST(TXMLNode, NamesOfAPrefixedElement)
{
    LoadedXML xml("<p:r xmlns:p=\"urn:x\"/>");
    const auto root = xml.doc.DocumentElement();
    EXPECT_EQ(root->NodeName(), u"p:r");
    EXPECT_EQ(root->LocalName(), u"r");
    EXPECT_EQ(root->Prefix(), u"p");
    EXPECT_EQ(root->NamespaceURI(), u"urn:x");
}

// The interface adds no members; whether a child was given its registered class shows in whether a
// cast to IPart succeeds.
class IPart : public virtual IXMLNode {};
class TPart : public TXMLNode, public virtual IPart {};
class TWhole : public TXMLNode {
public:
    void AfterConstruction() override
    {
        // Counts the calls on this one object, so the test can tell that its registrations ran a
        // single time.
        ++constructions;
        RegisterChildNode(u"part", xmlnode::NodeClass<TPart>());
        RegisterChildNode(u"piece", xmlnode::NodeClass<TPart>());
        // More than a typed view usually makes.
        RegisterChildNode(u"bit", xmlnode::NodeClass<TPart>());
        TXMLNode::AfterConstruction();
    }
    int constructions = 0;
};

TEST(TXMLNode, RegisteredChildrenAreViewedAsTheirClassInTheRegisteringNamespace)
{
    LoadedXML xml("<w xmlns=\"urn:x\"><part/><other/><part xmlns=\"urn:y\"/><bit/></w>");
    // Binding the root as TWhole is what brings the registrations into play, so it comes before
    // the children are fetched.
    const auto whole = xml.doc.GetDocBinding(u"w", xmlnode::NodeClass<TWhole>(), u"");
    const auto children = whole->ChildNodes();
    EXPECT_NE(std::dynamic_pointer_cast<IPart>(children->Get(0)), nullptr);
    // InterfaceCast throws where dynamic_pointer_cast gives a null pointer. Child 1 has an
    // unregistered name; child 2 is called part, but lies in urn:y while the registering element
    // is in urn:x.
    EXPECT_THROW(xmlnode::InterfaceCast<IPart>(children->Get(1)), EIntfCastError);
    EXPECT_THROW(xmlnode::InterfaceCast<IPart>(children->Get(2)), EIntfCastError);
    EXPECT_NE(std::dynamic_pointer_cast<IPart>(children->Get(3)), nullptr);
    // The document hands out its root as a TWhole from now on, not as a plain node.
    EXPECT_EQ(std::dynamic_pointer_cast<TWhole>(xml.doc.DocumentElement())->constructions, 1);
}

}  // namespace
