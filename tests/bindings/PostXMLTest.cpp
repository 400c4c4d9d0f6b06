/*
 * Loads small replies from a temporary file and checks the typed views over them: what they read,
 * what they create, and how they fail. The fixture owns the directory and the document; Load fills
 * both and returns the root view, and ArrayStruct walks from there to the struct that most checks
 * look at. Because the views work on the fixture's document, a test can ask document_ afterwards
 * whether a read or a walk changed it. The parameterised suites derive from the fixture and take
 * their replies and expected results from tables.
 */
#include "bindings/PostXML.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"
#include "xmlnode/XMLDocument.h"

using namespace PostXML;

namespace {

// A reply whose array's first value holds the given struct content.
std::string Reply(const std::string& structContent)
{
    // The wrapper already has every element ArrayStruct steps through, so the walk creates nothing
    // and a later Modified() speaks only of what was done to the struct's content.
    return "<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><array><data><value><struct>" + structContent
        + "</struct></value></data></array></value></param></params></methodResponse>\n";
}

class PostXMLTest : public ::testing::Test {
protected:
    // Writes the bytes to a file in the temporary directory and loads it.
    IXMLMethodResponseTypePtr Load(const std::string& bytes)
    {
        dir_.Write("PostXML.xml", bytes);
        // The file has to be written first, as the document is loaded from disk and not from the
        // string.
        document_.LoadFromFile(rtl::FromUtf8((dir_ / "PostXML.xml").string()));
        return GetMethodResponse(document_);
    }

    // Each getter takes the first child of its kind and creates one that is missing. On a reply of
    // another shape this walk therefore changes the document, which the fault reply test relies
    // on.
    static IXMLStructTypePtr ArrayStruct(const IXMLMethodResponseTypePtr& root)
    {
        return root->GetParams()->GetParam()->GetValue()->GetArray()->GetData()->GetValue()->GetStruct();
    }

    // Element children by name, comments as "#comment"; text is left out.
    static std::vector<UnicodeString> ChildNames(const IXMLNodePtr& node)
    {
        std::vector<UnicodeString> names;
        const auto children = node->ChildNodes();
        for (int i = 0; i < children->Count(); ++i) {
            const auto child = children->Get(i);
            if (child->NodeType() == TNodeType::ntElement)
                names.push_back(child->NodeName());
            else if (child->NodeType() == TNodeType::ntComment)
                names.push_back(u"#comment");
        }
        return names;
    }

    TempDir dir_;
    // Declared after dir_, so it is destroyed before the directory that its file lies in.
    TXMLDocument document_;
};

// Count and GetMember look at direct children only: the document has three member elements, but
// the outer struct counts one and the inner one two.
TEST_F(PostXMLTest, MemberValueHoldingAStructIsItsOwnList)
{
    const auto root = Load(Reply("<member><name>outer</name><value><struct>"
                                 "<member><name>a</name><value><string>1</string></value></member>"
                                 "<member><name>b</name><value><string>2</string></value></member>"
                                 "</struct></value></member>"));
    const auto outer = ArrayStruct(root);
    ASSERT_EQ(outer->Count(), 1);
    const auto inner = outer->GetMember(0)->GetValue()->GetStruct();
    ASSERT_EQ(inner->Count(), 2);
    EXPECT_EQ(inner->GetMember(1)->GetName(), u"b");
    EXPECT_EQ(inner->GetMember(1)->GetValue()->GetString(), u"2");
}

TEST_F(PostXMLTest, ArrayInArrayReachesTheFirstValueOfEachData)
{
    // Written out by hand because Reply puts a struct in the first value. Both data elements hold
    // two values, and taking the first at each level gives "deep", not "second" or "sibling".
    const auto root = Load("<methodResponse><params><param><value><array><data>"
                           "<value><array><data><value><string>deep</string></value><value><string>second</string></"
                           "value></data></array></value>"
                           "<value><string>sibling</string></value>"
                           "</data></array></value></param></params></methodResponse>");
    const auto outer = root->GetParams()->GetParam()->GetValue()->GetArray()->GetData()->GetValue();
    EXPECT_EQ(outer->GetArray()->GetData()->GetValue()->GetString(), u"deep");
}

using test_support::PrintTo;

struct MembersCase {
    const char* name;
    std::string content;
    // Expected names in document order. The size is also the expected Count(), so {} asks for an
    // empty list.
    std::vector<UnicodeString> memberNames;
};

class PostXMLMembers : public PostXMLTest, public testing::WithParamInterface<MembersCase> {};

TEST_P(PostXMLMembers, OnlyMemberElementsAreItems)
{
    const auto items = ArrayStruct(Load(Reply(GetParam().content)));
    // A wrong count has to end the test here, because the loop uses the item's position as an
    // index into memberNames.
    ASSERT_EQ(items->Count(), static_cast<int>(GetParam().memberNames.size()));
    for (int i = 0; i < items->Count(); ++i)
        EXPECT_EQ(items->GetMember(i)->GetName(), GetParam().memberNames[i]) << "member " << i;
}

// Items are matched by the exact name, case included: in the last row Member and memberx are
// passed over, so four elements and the text between them give just a and b.
INSTANTIATE_TEST_SUITE_P(Table, PostXMLMembers,
    testing::Values(MembersCase{"NoChildren", "", {}}, MembersCase{"OtherElementsOnly", "<name>x</name><value/>", {}},
        MembersCase{"MemberCommentMember",
            "<member><name>a</name></member><!-- note --><member><name>b</name></member>", {u"a", u"b"}},
        MembersCase{"TextAndOtherElementsBetween",
            "\n  <member><name>a</name></member>\n  <Member><name>x</name></Member><memberx/>"
            "<member><name>b</name></member>\n",
            {u"a", u"b"}}),
    test_support::RowName);

struct IndexCase {
    const char* name;
    int index;
};

class PostXMLIndex : public PostXMLTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(PostXMLIndex, GetMemberOutsideTheItemsFailsWithTheListIndexError)
{
    // The struct has three children but two items, since the comment is not counted. Index 2 is
    // therefore already out of range, although a third child node exists.
    const auto items = ArrayStruct(Load(Reply("<member/><!-- c --><member/>")));
    const int index = GetParam().index;
    try {
        items->GetMember(index);
        // Reached only when GetMember returns. An exception of another type passes the handler and
        // fails the test through the framework.
        ADD_FAILURE() << "no error for " << index;
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"リストのインデックスが範囲を超えています (" + IntToStr(index) + u")");
    }
}

// The nearest indexes on either side of the valid range 0 to 1; the message must repeat them, as
// in "(-1)".
INSTANTIATE_TEST_SUITE_P(Table, PostXMLIndex,
    testing::Values(IndexCase{"BeforeTheFirst", -1}, IndexCase{"PastTheLast", 2}), test_support::RowName);

TEST_F(PostXMLTest, AddMemberOnAnEmptyStructAppendsABareMember)
{
    // The comment gives the struct a child while its item list is empty, so the check of the order
    // below shows that the member is added after existing nodes.
    const auto items = ArrayStruct(Load(Reply("<!-- c -->")));
    const auto added = items->AddMember();
    EXPECT_EQ(items->Count(), 1);
    // The new member gets no name or value element until a getter or setter asks for one.
    EXPECT_FALSE(added->HasChildNodes());
    EXPECT_EQ(ChildNames(items), (std::vector<UnicodeString>{u"#comment", u"member"}));
    EXPECT_TRUE(document_.Modified());
}

TEST_F(PostXMLTest, InsertMemberCountsEveryChildOfTheStruct)
{
    const auto items = ArrayStruct(Load(Reply("<member><name>a</name></member><!-- c -->")));
    // The index is a position among all child nodes: 0 is member a and 1 is the comment, so the
    // new member goes between them. GetMember(1) finds it afterwards because the comment is no
    // item.
    items->InsertMember(1)->SetName(u"b");
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->GetMember(1)->GetName(), u"b");
    EXPECT_EQ(ChildNames(items), (std::vector<UnicodeString>{u"member", u"member", u"#comment"}));
}

TEST_F(PostXMLTest, SettersStoreTextUnchangedAndIntegersAsDecimal)
{
    // The value starts out empty, so SetInt must create the int child that FindNode looks up
    // below.
    const auto value = ArrayStruct(Load(Reply("<member><name>n</name><value/></member>")))->GetMember(0)->GetValue();
    value->SetInt(-5);
    EXPECT_EQ(value->GetInt(), -5);
    EXPECT_EQ(value->ChildNodes()->FindNode(u"int")->Text(), u"-5");
    // A text that could pass for a Boolean has to come back with the same letters.
    value->SetString(u"true");
    EXPECT_EQ(value->GetString(), u"true");
}

struct ValueKindCase {
    const char* name;
    std::string value;
};

class PostXMLValueKind : public PostXMLTest, public testing::WithParamInterface<ValueKindCase> {};

TEST_P(PostXMLValueKind, UnseenValueKindsReadEmptyOrFailAsIntegers)
{
    const auto value
        = ArrayStruct(Load(Reply("<member><name>n</name>" + GetParam().value + "</member>")))->GetMember(0)->GetValue();
    // None of the rows has a string child, so the text is empty whatever else the value holds; the
    // 12 in the first two rows is not picked up.
    EXPECT_EQ(value->GetString(), u"");
    try {
        value->GetInt();
        ADD_FAILURE() << "no error";
    } catch (const EVariantTypeCastError& e) {
        // GetInt reads an int child only. A missing one and one without text both give Null, and
        // Null does not convert to an integer, so the call fails instead of returning 0.
        EXPECT_EQ(e.Message(), u"Null型から Integer 型へのバリアント型変換はできません");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PostXMLValueKind,
    testing::Values(ValueKindCase{"Untyped", "<value>12</value>"}, ValueKindCase{"I4", "<value><i4>12</i4></value>"},
        ValueKindCase{"EmptyInt", "<value><int/></value>"}),
    test_support::RowName);

struct InPlaceCase {
    const char* name;
    // The struct's whole content. Each row has one member, so index 0 is valid and index 1 is past
    // the end.
    std::string member;
    const char16_t* memberName;  // nullptr: ReadMemberName declines
    const char16_t* text;  // nullptr: ReadMemberString declines
};

class PostXMLInPlace : public PostXMLTest, public testing::WithParamInterface<InPlaceCase> {};

// Read in place, a member gives what its views give; where it declines, the views would create
// or fail, and it has created nothing.
TEST_P(PostXMLInPlace, ReadsWhatTheViewsReadOrDeclinesLeavingTheDocument)
{
    const auto record = ArrayStruct(Load(Reply(GetParam().member)));
    // A start value that no row expects, so the checks below can tell a declined read, which must
    // leave the argument alone, from one that stored an empty text.
    UnicodeString name = u"before";
    UnicodeString text = u"before";
    EXPECT_EQ(record->ReadMemberName(0, name), GetParam().memberName != nullptr);
    EXPECT_EQ(record->ReadMemberString(0, text), GetParam().text != nullptr);
    // This has to come before the views are used, because they may create what is missing and so
    // mark the document as modified.
    EXPECT_FALSE(document_.Modified());
    // A bad index throws instead of returning false, and name must still hold the result of the
    // first read when it is compared below.
    EXPECT_THROW(record->ReadMemberName(1, name), EListError);
    const auto member = record->GetMember(0);
    EXPECT_EQ(name, GetParam().memberName ? GetParam().memberName : u"before");
    EXPECT_EQ(text, GetParam().text ? GetParam().text : u"before");
    // The view is asked only where the read in place succeeded; elsewhere it would create the
    // element or fail.
    if (GetParam().memberName) {
        EXPECT_EQ(member->GetName(), name);
    }
    if (GetParam().text) {
        EXPECT_EQ(member->GetValue()->GetString(), text);
    }
}

// An empty element is a successful read of "", not a refusal. The last two rows differ in where
// the foreign namespace sits: on the value element it makes the read decline, while the string
// element is found by its name alone.
INSTANTIATE_TEST_SUITE_P(Table, PostXMLInPlace,
    testing::Values(InPlaceCase{"NameAndString", "<member><name>n</name><value><string>東京</string></value></member>",
                        u"n", u"東京"},
        InPlaceCase{"EmptyNameAndString", "<member><name/><value><string/></value></member>", u"", u""},
        InPlaceCase{"NoName", "<member><value><string>s</string></value></member>", nullptr, u"s"},
        InPlaceCase{"NoValue", "<member><name>n</name></member>", u"n", nullptr},
        InPlaceCase{"ValueWithoutAString", "<member><name>n</name><value>s</value></member>", u"n", nullptr},
        InPlaceCase{"ValueInAnotherNamespace",
            "<member><name>n</name><value xmlns=\"urn:x\"><string>s</string></value></member>", u"n", nullptr},
        InPlaceCase{"StringInAnyNamespace",
            "<member><name>n</name><value><string xmlns=\"urn:x\">s</string></value></member>", u"n", u"s"}),
    test_support::RowName);

// An element inside string is an error for both ways of reading. ReadMemberString throws here,
// although it returns false when the string is missing.
TEST_F(PostXMLTest, StringHoldingElementsFailsTheTextRule)
{
    const auto value = ArrayStruct(Load(Reply("<member><name>n</name><value><string><b/></string></value></member>")))
                           ->GetMember(0)
                           ->GetValue();
    try {
        value->GetString();
        ADD_FAILURE() << "no error";
    } catch (const EXMLDocError& e) {
        EXPECT_EQ(e.Message(), u"要素 \"string\" に単一のテキスト ノードが含まれていません");
    }
    UnicodeString text;
    try {
        // Walks the loaded document again from its root, with no second load, so both reads meet
        // the same nodes.
        ArrayStruct(GetMethodResponse(document_))->ReadMemberString(0, text);
        ADD_FAILURE() << "no error in place";
    } catch (const EXMLDocError& e) {
        EXPECT_EQ(e.Message(), u"要素 \"string\" に単一のテキスト ノードが含まれていません");
    }
}

TEST_F(PostXMLTest, WrongRootFailsTheCastAndStaysAsItWas)
{
    // Load is not used because it calls GetMethodResponse itself and would throw outside the check
    // below.
    dir_.Write("PostXML.xml", "<methodCall><params/></methodCall>");
    document_.LoadFromFile(rtl::FromUtf8((dir_ / "PostXML.xml").string()));
    EXPECT_THROW(GetMethodResponse(document_), EIntfCastError);
    // The failed call must neither add the children of a reply nor replace the root.
    EXPECT_EQ(ChildNames(document_.DocumentElement()), (std::vector<UnicodeString>{u"params"}));
    EXPECT_FALSE(document_.Modified());
}

// Found by name (the parent has no namespace), but registered only in the parent's own.
TEST_F(PostXMLTest, TypedChildInAnotherNamespaceFailsTheCast)
{
    const auto value
        = ArrayStruct(Load(Reply("<member><name>n</name><value><struct xmlns=\"urn:x\"/></value></member>")))
              ->GetMember(0)
              ->GetValue();
    EXPECT_THROW(value->GetStruct(), EIntfCastError);
    // The failing getter must not have created a second struct in the parent's namespace.
    EXPECT_FALSE(document_.Modified());
}

TEST_F(PostXMLTest, FaultReplyWalkCreatesTheShapeAndEndsInAnEmptyStruct)
{
    const auto root
        = Load("<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4</int></value>"
               "</member></struct></value></fault></methodResponse>");
    // The walk goes through params and never enters fault, so it creates each element from params
    // down to the struct. The faultCode member stays under fault and is not counted.
    const auto items = ArrayStruct(root);
    EXPECT_EQ(items->Count(), 0);
    EXPECT_FALSE(items->HasChildNodes());
    // The created params goes after the existing fault, which is kept.
    EXPECT_EQ(ChildNames(root), (std::vector<UnicodeString>{u"fault", u"params"}));
    EXPECT_TRUE(document_.Modified());
}

}  // namespace
