/*
 * Checks what preparing a request does to the request file, the memo and the form's document. Each
 * test puts a request file, or none, into a window's temporary folder and calls Prepare with the
 * typed code, which gives back an error report or nothing. The saved file is then read by a
 * separate document and flattened by Outline into one line of text, so that a table row can state
 * the expected tree. The failure tests compare the report with a message built from the same
 * exception types, and check that the file is as it was.
 */
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "app/Unit1.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "tests/support/NamedRow.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/Window.h"
#include "tests/support/WithoutPermissionOverride.h"
#include "tests/vcl/ErrorReport.h"
#include "vcl/QtText.h"

namespace {

// The window in a directory that holds the given request file, if any.
struct RequestWindow : Window {
    // The base part, with its folder, is built before this body runs, so the file has a place to
    // go. With nullopt the folder gets no request file.
    explicit RequestWindow(const std::optional<std::string>& request)
    {
        if (request)
            dir.Write(RequestFile, *request);
    }
};

// An element as name(children) or, when it has no child elements, name=text.
std::string Outline(IXMLNode& element)
{
    // Nodes other than elements are passed over, and attributes are not shown. For example, a
    // param holding an i4 of 1 and an empty value gives param(i4=1,value=).
    std::string children;
    const IXMLNodeListPtr nodes = element.ChildNodes();
    for (int i = 0; i < nodes->Count(); ++i) {
        const IXMLNodePtr child = nodes->Get(i);
        if (child->NodeType() == TNodeType::ntElement)
            children += (children.empty() ? "" : ",") + Outline(*child);
    }
    // A child element adds at least its name, so an empty string here means that there was none.
    if (children.empty())
        return rtl::ToUtf8(element.NodeName()) + "=" + rtl::ToUtf8(element.Text());
    return rtl::ToUtf8(element.NodeName()) + "(" + children + ")";
}

// The elements of the saved request file, read by a document of its own.
std::string OutlineOfFile(const std::filesystem::path& file)
{
    TXMLDocument document;
    // Without doNodeAutoCreate and doAutoSave, reading the file can neither add a missing element
    // nor write anything back, which would hide what was really saved.
    document.Options = {doAttrNull};
    document.LoadFromFile(rtl::FromUtf8(file.string()));
    return Outline(*document.DocumentElement());
}

// The message the XML component raises when it loads the file.
UnicodeString LoadError(const std::filesystem::path& file)
{
    // Loading the same file again gives the expected wording, so the tests need not copy the
    // parser's text. If the load succeeds, the text returned matches no real message and the
    // comparison fails.
    try {
        TXMLDocument document;
        document.LoadFromFile(rtl::FromUtf8(file.string()));
    } catch (const Exception& error) {
        return error.Message();
    }
    return u"(loaded)";
}

// Read once and never changed; a test that needs it writes a copy into its own folder.
const std::string Template = ReadFile(REQUEST_TEMPLATE);

using test_support::PrintTo;

struct TypedCase {
    const char* name;
    UnicodeString typed;
    const char* stored;
};

class PrepareRequestTyped : public testing::TestWithParam<TypedCase> {};

TEST_P(PrepareRequestTyped, StoresTheTrimmedCodeAndShowsTheSavedXML)
{
    RequestWindow window(Template);
    EXPECT_FALSE(window.Prepare(GetParam().typed));
    // The whole outline is compared, so an added, lost or moved element fails the test as well as
    // a wrong code.
    EXPECT_EQ(OutlineOfFile(window.dir / RequestFile),
        "methodCall(methodName=fetchAddressByPostcode,params(param(value(string=" + std::string(GetParam().stored)
            + "))))");
    EXPECT_EQ(window.form.Memo1->Text(), window.form.XMLDocument1->XML());
    // The code must follow the opening tag directly, so a leading blank that was not trimmed would
    // be found out.
    EXPECT_NE(window.form.Memo1->Text().find(u"<string>" + rtl::FromUtf8(GetParam().stored)), UnicodeString::npos);
    EXPECT_FALSE(window.form.XMLDocument1->Modified());
}

// Blanks and a tab are trimmed, but the ideographic space U+3000 is not, and it reaches the file
// as part of the code.
INSTANTIATE_TEST_SUITE_P(Table, PrepareRequestTyped,
    testing::Values(TypedCase{"Code", u"1010047", "1010047"}, TypedCase{"BlanksAround", u"  1010047 ", "1010047"},
        TypedCase{"Nothing", u"", ""}, TypedCase{"TabBefore", u"\t123", "123"},
        TypedCase{"IdeographicSpaceKept", u"\u30001010047", "\u30001010047"}),
    test_support::RowName);

// request is XML, but saved is the outline expected of the file afterwards.
struct RequestCase {
    const char* name;
    const char* request;
    const char* saved;
};

class PrepareRequestShape : public testing::TestWithParam<RequestCase> {};

TEST_P(PrepareRequestShape, CreatesMissingElementsLastAndLeavesTheRestAlone)
{
    RequestWindow window(std::string(GetParam().request));
    EXPECT_FALSE(window.Prepare(u"1010047"));
    EXPECT_EQ(OutlineOfFile(window.dir / RequestFile), GetParam().saved);
}

// The code goes into the first param, and a missing value or string is added after what is already
// there: a param with only an i4 becomes param(i4=1,value(string=1010047)), and the empty param
// after it stays empty. A string that exists has its text replaced.
INSTANTIATE_TEST_SUITE_P(Table, PrepareRequestShape,
    testing::Values(RequestCase{"NoParams", "<methodCall><methodName>x.y</methodName></methodCall>",
                        "methodCall(methodName=x.y,params(param(value(string=1010047))))"},
        RequestCase{"ParamsWithAnotherElementFirst",
            "<methodCall><params><extra/></params><methodName>x</methodName></methodCall>",
            "methodCall(params(extra=,param(value(string=1010047))),methodName=x)"},
        RequestCase{"ParamWithoutValueAndAnEmptyParam",
            "<methodCall><params><param><i4>1</i4></param><param/></params></methodCall>",
            "methodCall(params(param(i4=1,value(string=1010047)),param=))"},
        RequestCase{"ValueOfAnotherType",
            "<methodCall><params><param><value><int>3</int></value></param></params></methodCall>",
            "methodCall(params(param(value(int=3,string=1010047))))"},
        RequestCase{"AnyMethodNameAndAnOldString",
            "<methodCall><methodName>anything at all</methodName><params><param><value><string>old</string>"
            "</value></param></params></methodCall>",
            "methodCall(methodName=anything at all,params(param(value(string=1010047))))"}),
    test_support::RowName);

TEST(PrepareRequest, TwiceGivesTheSameFileAndText)
{
    RequestWindow window(Template);
    ASSERT_FALSE(window.Prepare(u"1010047"));
    // The first result is kept before the second run, which must find the string element already
    // there and not add another.
    const std::string bytes = window.dir.Read(RequestFile);
    const UnicodeString text = window.form.Memo1->Text();
    ASSERT_FALSE(window.Prepare(u"1010047"));
    EXPECT_EQ(window.dir.Read(RequestFile), bytes);
    EXPECT_EQ(window.form.Memo1->Text(), text);
}

TEST(PrepareRequest, ThroughALinkEditsTheFileItNames)
{
    RequestWindow window(std::nullopt);
    window.dir.Write("template.xml", Template);
    // The link's target is relative, so it is looked up in the folder that holds the link,
    // whatever the working directory is.
    std::filesystem::create_symlink("template.xml", window.dir / RequestFile);
    EXPECT_FALSE(window.Prepare(u"1010047"));
    // is_symlink looks at the link itself. A save that put a new file in its place would fail here
    // and leave template.xml without the code.
    EXPECT_TRUE(std::filesystem::is_symlink(window.dir / RequestFile));
    EXPECT_EQ(OutlineOfFile(window.dir / "template.xml"),
        "methodCall(methodName=fetchAddressByPostcode,params(param(value(string=1010047))))");
}

UnicodeString FullPath(const Window& w) { return rtl::FromUtf8((w.dir / RequestFile).string()); }

struct FailureCase {
    const char* name;
    std::optional<std::string> request;
    bool readOnly;
    // A function and not a text, because the path in some messages is known only once the window
    // has its folder.
    std::function<UnicodeString(const Window&)> message;
};

class PrepareRequestFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PrepareRequestFailure, IsReportedAndLeavesTheFileAndAnEmptyMemo)
{
    const FailureCase& c = GetParam();
    RequestWindow window(c.request);
    // This replaces all the permissions: the owner may still read the file, so loading works and
    // only the save fails.
    if (c.readOnly)
        std::filesystem::permissions(window.dir / RequestFile, std::filesystem::perms::owner_read);
    // Declared outside the block so that it outlives the guard, which covers Prepare alone. A user
    // such as root can write a read-only file, and the save would then not fail.
    std::optional<ErrorReport> report;
    {
        const WithoutPermissionOverride asAnyUser;
        report = window.Prepare(u"1010047");
    }
    // The lines below read through the report, so the test must end here if there is none.
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text, vcl::ToQString(c.message(window)));
    EXPECT_EQ(report->title, DefaultTitle());
    EXPECT_EQ(report->icon, QMessageBox::Critical);
    EXPECT_EQ(report->buttons, QMessageBox::Ok);
    // Not even the starting line Memo1 remains after a failure.
    EXPECT_EQ(window.form.Memo1->Lines->Count(), 0);
    // Where there was no request file, a failed run must not leave one behind.
    if (c.request)
        EXPECT_EQ(window.dir.Read(RequestFile), *c.request);
    else
        EXPECT_FALSE(std::filesystem::exists(window.dir / RequestFile));
}

INSTANTIATE_TEST_SUITE_P(Table, PrepareRequestFailure,
    testing::Values(
        FailureCase{"MissingFile", std::nullopt, false,
            [](const Window& w) {
                // The message has two layers: the text of the open error, with the full path and
                // the system's reason, is passed on inside a parse error.
                return EDOMParseError(EFOpenError(FullPath(w), SysErrorMessage(ENOENT)).Message(), 0, u"").Message();
            }},
        FailureCase{"MalformedXML", "<methodCall><params>\n</methodCall>", false,
            [](const Window& w) { return LoadError(w.dir / RequestFile); }},
        FailureCase{"WrongRoot", "<methodResponse><params/></methodResponse>", false,
            [](const Window&) { return EIntfCastError().Message(); }},
        FailureCase{"StringWithChildElements",
            "<methodCall><params><param><value><string><b>1</b></string></value></param></params></methodCall>", false,
            [](const Window&) { return EXMLDocError::NotSingleTextNode(u"string").Message(); }},
        FailureCase{"UnwritableFile", Template, true,
            [](const Window& w) { return EFCreateError(FullPath(w), SysErrorMessage(EACCES)).Message(); }}),
    test_support::RowName);

}  // namespace
