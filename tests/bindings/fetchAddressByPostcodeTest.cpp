/*
 * Checks what the typed views of a request do to its document and to the file saved from it.
 * RequestFile writes the given bytes, loads them, and hands back the file's bytes after a save.
 * The RequestEdit rows pair a request and an edit through the root view with the exact text
 * expected on disk. The remaining tests cover a wrong root, a document with no root, a string that
 * holds elements, and the classes behind the views.
 */
#include "bindings/fetchAddressByPostcode.h"

#include <functional>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"
#include "xmlnode/XMLDocument.h"

namespace {

using namespace fetchAddressByPostcode;

// A request file in a fresh directory, loaded the way the window's component is set up.
struct RequestFile {
    explicit RequestFile(std::string_view bytes)
    {
        dir.Write("fetchAddressByPostcode.xml", bytes);
        // Set before loading, so the document is under these options from the start.
        // doNodeAutoCreate is what lets the getters add elements that the request lacks.
        doc.Options = {doNodeAutoCreate, doAttrNull, doAutoPrefix, doNamespaceDecl, doAutoSave};
        doc.LoadFromFile(Name());
    }
    UnicodeString Name() const { return rtl::FromUtf8((dir / "fetchAddressByPostcode.xml").string()); }
    // Edits live in doc until they are saved, so this overwrites the request file first and then
    // reads it back.
    std::string Saved()
    {
        doc.SaveToFile(Name());
        return dir.Read("fetchAddressByPostcode.xml");
    }

    // Declared before doc, so the directory outlives the document that was loaded from it.
    TempDir dir;
    TXMLDocument doc;
};

// The requests in the table carry no declaration, but a saved file begins with one, so the test
// puts it before each expected text.
constexpr std::string_view Declaration = "<?xml version=\"1.0\"?>\n";

struct Edit {
    const char* name;
    const char* request;
    std::function<void(const IXMLMethodCallTypePtr&)> edit;
    // The expected file without the declaration and the final line break, which the test adds.
    const char* saved;
};

using test_support::PrintTo;

class RequestEdit : public testing::TestWithParam<Edit> {};

TEST_P(RequestEdit, WritesTheFileAsExpected)
{
    RequestFile file(GetParam().request);
    GetParam().edit(GetMethodCall(file.doc));
    // Compares the whole file, so a node that was moved, indented anew or doubled fails the row as
    // well as a wrong text.
    EXPECT_EQ(file.Saved(), std::string(Declaration) + GetParam().saved + "\n");
}

void StoreCode(const IXMLMethodCallTypePtr& call, const UnicodeString& code)
{
    // Each getter takes the first child of its name or creates it. For a request without params
    // this one line creates params, param, value and string.
    call->GetParams()->GetParam()->GetValue()->SetString(code);
}

// Created elements go after the existing children, text included, and get no indentation. Setting
// an empty text is saved as a start and an end tag, while a string that was merely created by
// reading is saved as <string/>. The code is stored as text, so the leading zeros of 00100 stay.
INSTANTIATE_TEST_SUITE_P(Table, RequestEdit,
    testing::Values(
        Edit{"TemplateFilled",
            "<methodCall><methodName>lookup</methodName><params><param><value><string>0000000</string></value>"
            "</param></params></methodCall>",
            [](const auto& call) { StoreCode(call, u"1010047"); },
            "<methodCall><methodName>lookup</methodName><params><param><value><string>1010047</string></value>"
            "</param></params></methodCall>"},
        Edit{"MissingParamsCreatedLast", "<methodCall>\n  <methodName>lookup</methodName>\n</methodCall>",
            [](const auto& call) { StoreCode(call, u"1010047"); },
            "<methodCall>\n  <methodName>lookup</methodName>\n<params><param><value><string>1010047</string>"
            "</value></param></params></methodCall>"},
        Edit{"MissingStringCreatedLastInValue",
            "<methodCall><params><param><value><i4>1</i4></value></param></params></methodCall>",
            [](const auto& call) { StoreCode(call, u"1010047"); },
            "<methodCall><params><param><value><i4>1</i4><string>1010047</string></value></param></params></"
            "methodCall>"},
        Edit{"FirstOfTwoParams",
            "<methodCall><params><param><value><string>a</string></value></param>"
            "<param><value><string>b</string></value></param></params></methodCall>",
            [](const auto& call) { StoreCode(call, u"1010047"); },
            "<methodCall><params><param><value><string>1010047</string></value></param>"
            "<param><value><string>b</string></value></param></params></methodCall>"},
        Edit{"EmptyText", "<methodCall><params><param><value><string>a</string></value></param></params></methodCall>",
            [](const auto& call) { StoreCode(call, u""); },
            "<methodCall><params><param><value><string></string></value></param></params></methodCall>"},
        Edit{"DigitsStayText", "<methodCall><params><param><value/></param></params></methodCall>",
            [](const auto& call) { StoreCode(call, u"00100"); },
            "<methodCall><params><param><value><string>00100</string></value></param></params></methodCall>"},
        Edit{"GetStringCreatesAnEmptyString", "<methodCall><params><param><value/></param></params></methodCall>",
            [](const auto& call) { EXPECT_EQ(call->GetParams()->GetParam()->GetValue()->GetString(), u""); },
            "<methodCall><params><param><value><string/></value></param></params></methodCall>"},
        Edit{"MethodNameSet", "<methodCall><methodName>old</methodName></methodCall>",
            [](const auto& call) {
                // Reading first shows that the getter sees the same element whose text the setter
                // then replaces.
                EXPECT_EQ(call->GetMethodName(), u"old");
                call->SetMethodName(u"new");
            },
            "<methodCall><methodName>new</methodName></methodCall>"}),
    test_support::RowName);

TEST(GetMethodCall, FailsOnAnotherRootAndLeavesTheDocumentAsItWas)
{
    RequestFile file("<methodResponse><params/></methodResponse>");
    // Taken after loading, so the comparison does not depend on how the document writes out the
    // original bytes.
    const auto before = file.doc.XML();
    EXPECT_THROW(GetMethodCall(file.doc), EIntfCastError);
    EXPECT_EQ(file.doc.XML(), before);
    EXPECT_FALSE(file.doc.Modified());
}

TEST(GetMethodCall, CreatesTheRootOfAnEmptyDocument)
{
    TXMLDocument doc;
    // Activating without a file gives a document that has no root. GetMethodCall creates one here,
    // whereas a root of another name makes it fail.
    doc.SetActive(true);
    GetMethodCall(doc)->GetParams();
    // XML() ends its lines with CR LF, while the saved files above end theirs with LF alone.
    EXPECT_EQ(doc.XML(), u"<?xml version=\"1.0\"?>\r\n<methodCall><params/></methodCall>\r\n");
}

struct AttemptCase {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*attempt)(IXMLValueType&);
};

class TXMLValueTypeStringHoldingElements : public testing::TestWithParam<AttemptCase> {};

TEST_P(TXMLValueTypeStringHoldingElements, FailsNamingIt)
{
    RequestFile file("<methodCall><params><param><value><string><b/></string></value></param></params></methodCall>");
    const auto value = GetMethodCall(file.doc)->GetParams()->GetParam()->GetValue();
    try {
        GetParam().attempt(*value);
        ADD_FAILURE() << "no error";
    } catch (const EXMLDocError& error) {
        // The expected message is built by the error class itself, so the test fixes which element
        // is named and not the wording.
        EXPECT_EQ(error.Message(), EXMLDocError::NotSingleTextNode(u"string").Message());
    }
    // SetString has to fail before it removes the nested element, so even the attempt to write
    // leaves no change.
    EXPECT_FALSE(file.doc.Modified());
}

INSTANTIATE_TEST_SUITE_P(Table, TXMLValueTypeStringHoldingElements,
    testing::Values(AttemptCase{"SetString", [](IXMLValueType& value) { value.SetString(u"1010047"); }},
        AttemptCase{"GetString", [](IXMLValueType& value) { value.GetString(); }}),
    test_support::RowName);

TEST(TXMLMethodCallType, ChildrenOfTheWalkAreTyped)
{
    RequestFile file("<methodCall><params><param><value/></param></params></methodCall>");
    const auto params = GetMethodCall(file.doc)->GetParams();
    // The getters' return types are interfaces and do not show which class was made. A cast gives
    // null if the node is not of the typed class.
    EXPECT_NE(std::dynamic_pointer_cast<TXMLParamsType>(params), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TXMLParamType>(params->GetParam()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TXMLValueType>(params->GetParam()->GetValue()), nullptr);
}

}  // namespace
