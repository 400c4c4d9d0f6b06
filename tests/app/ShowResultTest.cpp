/*
 * Checks what the show-result button puts in the form's memo for a response file already on disk,
 * with no server involved. Small builders assemble XML-RPC replies and the padded lines expected
 * from them, and a table pairs each reply with its listing and its error text, if there is one.
 * The parameterized test writes a reply into a temporary directory, makes that the current
 * directory, builds the form there and presses the button twice, comparing report, memo and file
 * after each press and the file again once the form is gone. A separate test covers a response
 * file that does not exist.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "tests/support/NamedRow.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/TempDir.h"
#include "tests/vcl/ErrorReport.h"

namespace {

// A reply whose array's first value holds a struct of the given members.
std::string Reply(const std::string& members)
{
    // The members go in as raw markup, so a row can pass incomplete or nested elements, and an
    // empty string yields a struct with no members.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<methodResponse><params><param><value><array><data><value><struct>"
        + members + "</struct></value></data></array></value></param></params></methodResponse>\n";
}

// The text is not escaped, so markup in it becomes child elements; one row relies on this to put
// an element inside the string.
std::string Text(const std::string& name, const std::string& text)
{
    return "<member><name>" + name + "</name><value><string>" + text + "</string></value></member>";
}

// Unlike Text, this takes the whole content of the value element, so rows can vary the type
// element as well as the number.
std::string Yid(const std::string& value) { return "<member><name>yid</name><value>" + value + "</value></member>"; }

// Builds an expected memo line. Rows give the padding as 18 minus the name's length in UTF-16 code
// units, but not below zero: zipcode has 7 units and gets 11 spaces, a name of 20 units gets none.
// Two more spaces always precede the value, so long names stay separated from it.
UnicodeString Line(const UnicodeString& name, int spaces, const UnicodeString& value)
{
    return name + UnicodeString(static_cast<std::size_t>(spaces), u' ') + u"  " + value;
}

// The lines and the error are independent expectations: when a member fails, the lines listed
// before it stay in the memo and the report comes up as well.
struct ShowCase {
    const char* name;
    // Written to the response file as is, and also the exact content that file must still have
    // after each press and after the form is destroyed.
    std::string reply;
    std::vector<UnicodeString> lines;
    std::optional<QString> error;  // the default error report's text
};

// Shared by the rows whose yid has no int child or an empty one. It must stay above the table,
// which copies it during static initialization in order of definition.
const QString NullToInteger = QStringLiteral("Null型から Integer 型へのバリアント型変換はできません");

// A failing member ends the listing. With zipcode, then a yid holding a string, then a member
// named after, the memo keeps only the zipcode line and the third member is never listed.
const ShowCase Cases[] = {
    {"YidFirstThenTextMembersInDocumentOrder",
        Reply(Yid("<int>7</int>") + Text("zipcode", "1010047") + Text("address", "東京都千代田区神田淡路町")),
        {u"yid" + UnicodeString(15, u' ') + u"  7", Line(u"zipcode", 11, u"1010047"),
            Line(u"address", 11, u"東京都千代田区神田淡路町")},
        std::nullopt},
    {"NamesOf18And20CodeUnitsSurrogatePairCountingTwo",
        Reply(Text("abcdefghijklmnopqr", "a") + Text("abcdefghijklmnopqrst", "b") + Text("𠮷野", "c")
            + Yid("<int>-12</int>")),
        {Line(u"abcdefghijklmnopqr", 0, u"a"), Line(u"abcdefghijklmnopqrst", 0, u"b"), Line(u"𠮷野", 15, u"c"),
            Line(u"yid", 15, u"-12")},
        std::nullopt},
    {"EmptyStruct", Reply(""), {}, std::nullopt},
    {"FaultReply",
        "<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct><member><name>faultCode</name>"
        "<value><int>4</int></value></member></struct></value></fault></methodResponse>\n",
        {}, std::nullopt},
    {"StructNotInAnArray",
        "<methodResponse><params><param><value><struct>" + Text("zipcode", "1010047")
            + "</struct></value></param></params></methodResponse>",
        {}, std::nullopt},
    {"EmptyParams", "<methodResponse><params/></methodResponse>", {}, std::nullopt},
    {"ValuesWithoutAStringChildReadEmpty",
        Reply("<member><name>untyped</name><value>abc</value></member>"
              "<member><name>i4</name><value><i4>5</i4></value></member>"
              "<member><name>boolean</name><value><boolean>1</boolean></value></member>"),
        {Line(u"untyped", 11, u""), Line(u"i4", 16, u""), Line(u"boolean", 11, u"")}, std::nullopt},
    {"MembersWithoutANameOrAValueReadEmpty",
        Reply("<member><value><string>v</string></value></member><member><name>n</name></member>"),
        {Line(u"", 18, u"v"), Line(u"n", 17, u"")}, std::nullopt},
    {"ValueInAnotherNamespaceStopsTheListingBeforeIt",
        Reply(Text("a", "1") + "<member><name>b</name><value xmlns=\"urn:x\"><string>2</string></value></member>"),
        {Line(u"a", 17, u"1")}, QStringLiteral("Interface はサポートされていません")},
    {"StringHoldingAnElementStopsTheListingBeforeIt",
        Reply(Text("a", "1") + "<member><name>b</name><value><string><b/></string></value></member>"),
        {Line(u"a", 17, u"1")}, QStringLiteral("要素 \"string\" に単一のテキスト ノードが含まれていません")},
    {"YidInOtherLetterCasesIsATextMember", Reply(Text("YID", "upper") + Text("Yid", "title")),
        {Line(u"YID", 15, u"upper"), Line(u"Yid", 15, u"title")}, std::nullopt},
    {"OnlyTheArraysFirstElement",
        "<methodResponse><params><param><value><array><data>"
        "<value><struct>"
            + Text("first", "1")
            + "</struct></value>"
              "<value><struct>"
            + Text("second", "2")
            + "</struct></value>"
              "</data></array></value></param></params></methodResponse>",
        {Line(u"first", 13, u"1")}, std::nullopt},
    {"YidWithoutAnIntStopsTheListingBeforeIt",
        Reply(Text("zipcode", "1010047") + Yid("<string>7</string>") + Text("after", "x")),
        {Line(u"zipcode", 11, u"1010047")}, NullToInteger},
    {"YidWithAnEmptyInt", Reply(Yid("<int></int>")), {}, NullToInteger},
    {"YidWithANonNumericInt", Reply(Text("zipcode", "1010047") + Yid("<int>7a</int>")),
        {Line(u"zipcode", 11, u"1010047")},
        QStringLiteral("UnicodeString型から Integer 型へのバリアント型変換はできません")},
    {"WrongRoot", "<methodCall><params><param><value><string>1010047</string></value></param></params></methodCall>",
        {}, QStringLiteral("Interface はサポートされていません")},
};

// An empty memo gives an empty vector, which is what rows without lines compare against.
std::vector<UnicodeString> MemoLines(TMemo& memo)
{
    std::vector<UnicodeString> lines;
    for (int i = 0; i < memo.Lines->Count(); ++i)
        lines.push_back(memo.Lines->Strings(i));
    return lines;
}

// Presses the show-result button as the user does; the report, if one came up, is read and closed.
std::optional<QString> PressShowResult(TForm1& form)
{
    // The click runs inside ReportShownBy, and only the report's text is kept; nullopt means no
    // report came up, so a row without an error also fails on an unexpected one.
    const auto report = ReportShownBy([&] { form.Button3->click(); });
    return report ? std::optional<QString>(report->text) : std::nullopt;
}

using test_support::PrintTo;

class ShowResultOfReply : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowResultOfReply, ListsTheReplyAndLeavesTheResponseFileAsSent)
{
    const ShowCase& c = GetParam();
    TempDir dir;
    // Entered before the form exists, because the form's file name is relative and resolves
    // against the current directory.
    const CurrentDirectory inDir(dir.path());
    dir.Write(ResponseFile, c.reply);
    {
        // The inner scope destroys the form before the last check, so a save made while it closes
        // would show up in the file.
        TForm1 form;
        form.show();
        ASSERT_EQ(form.FGetXMLFileName, u"PostXML.xml");
        // The component saves changed documents on close; the listing must not rely on that being off.
        ASSERT_TRUE(form.XMLDocument1->Options.Contains(doAutoSave));
        // The same press twice: a second listing replaces the first and still leaves the file alone.
        for (const char* press : {"first press", "second press"}) {
            EXPECT_EQ(PressShowResult(form), c.error) << press;
            EXPECT_EQ(MemoLines(*form.Memo1), c.lines) << press;
            EXPECT_EQ(dir.Read(ResponseFile), c.reply) << press;
            // As in Qt's own text controls, the caret follows the lines to the end.
            EXPECT_EQ(form.Memo1->Editor().Caret(), form.Memo1->Editor().Store().Size()) << press;
        }
    }
    EXPECT_EQ(dir.Read(ResponseFile), c.reply) << "after the window was destroyed";
}

INSTANTIATE_TEST_SUITE_P(Replies, ShowResultOfReply, testing::ValuesIn(Cases), test_support::RowName);

// No response file is written here, so the load itself fails. The report must name the file with
// its directory, although the form holds only a relative name.
TEST(ShowResult, MissingResponseFileIsReportedWithAnEmptyListing)
{
    TempDir dir;
    const CurrentDirectory inDir(dir.path());
    TForm1 form;
    form.show();
    const auto error = PressShowResult(form);
    // Stops the test here when no report came up, since the next check dereferences the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QString::fromStdString((dir / ResponseFile).string()))) << error->toStdString();
    EXPECT_EQ(MemoLines(*form.Memo1), std::vector<UnicodeString>{});
}

}  // namespace
