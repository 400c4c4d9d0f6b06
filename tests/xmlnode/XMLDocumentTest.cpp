/*
 * Takes TXMLDocument through loading, viewing, changing, saving and closing. Most tests put a
 * small document in a temporary folder, act on it and then compare XML(), the saved bytes or the
 * file left on disk. The table of closings serves both AutoSave, which looks at the file
 * afterwards, and HeldReference, which looks at node references that outlive their document. Such
 * references have to throw EXMLDocError from then on.
 */
#include "xmlnode/XMLDocument.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "rtl/MemoryStream.h"
#include "tests/support/NamedRow.h"
#include "tests/support/SpecialFiles.h"
#include "tests/xmlnode/LoadedXML.h"
#include "xmlnode/XMLNode.h"

namespace {

using test_support::PrintTo;

// Puts the byte order mark FF FE first and then the low byte of each unit before the high one:
// U+65E5 becomes E5 65.
std::string Utf16Le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

struct RoundTrip {
    const char* name;
    // A std::string, as the UTF-16 case holds zero bytes.
    std::string bytes;
    UnicodeString text;  // XML()
};

class SaveToFileRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(SaveToFileRoundTrip, WritesTheSameBytesInTheDeclaredEncoding)
{
    LoadedXML xml(GetParam().bytes);
    EXPECT_EQ(xml.doc.XML(), GetParam().text);
    EXPECT_EQ(xml.Saved(), GetParam().bytes);
}

// XML() leaves out the byte order mark and ends lines with CR LF, while the saved bytes get the
// mark back and keep LF. Each input is already laid out as the writer would lay it out, with a
// line end after the declaration and after the root; other spacing inside the tags would not come
// back byte for byte.
INSTANTIATE_TEST_SUITE_P(Table, SaveToFileRoundTrip,
    testing::Values(RoundTrip{"Utf8", "<?xml version=\"1.0\"?>\n<!-- 住所 -->\n<a>\n  <b>日本</b>\n</a>\n",
                        u"<?xml version=\"1.0\"?>\r\n<!-- 住所 -->\r\n<a>\r\n  <b>日本</b>\r\n</a>\r\n"},
        RoundTrip{"Utf8WithByteOrderMark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>日本</a>\n",
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>日本</a>\r\n"},
        RoundTrip{"ShiftJis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a><!--c-->\x93\xfa\x96\x7b</a>\n",
            u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a><!--c-->日本</a>\r\n"},
        RoundTrip{"EucJp", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<a>\xc6\xfc\xcb\xdc</a>\n",
            u"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\r\n<a>日本</a>\r\n"},
        RoundTrip{"Utf16", Utf16Le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>日本<!--c--></a>\n"),
            u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>日本<!--c--></a>\r\n"},
        RoundTrip{"StandaloneAndCData", "<?xml version=\"1.0\" standalone=\"yes\"?>\n<a><![CDATA[<x>]]>&amp;</a>\n",
            u"<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<a><![CDATA[<x>]]>&amp;</a>\r\n"}),
    test_support::RowName);

TEST(TXMLDocument, LoadFromFileTakesTheNameAndLeavesTheDocumentUnchanged)
{
    LoadedXML xml("<a/>");
    EXPECT_TRUE(xml.doc.Active());
    EXPECT_EQ(xml.doc.FileName(), xml.Name());
    // Loading must not count as a change, or a document with doAutoSave would be rewritten on
    // close just for having been opened.
    EXPECT_FALSE(xml.doc.Modified());
}

TEST(TXMLDocument, FailedLoadHoldsNoDocument)
{
    LoadedXML xml("<a/>");
    // The end tag is missing, so the parse fails. The document loaded before is given up as well:
    // the component ends up inactive and does not fall back to <a/>.
    xml.dir.Write("bad.xml", "<a>");
    EXPECT_THROW(xml.doc.LoadFromFile(rtl::FromUtf8((xml.dir / "bad.xml").string())), EDOMParseError);
    EXPECT_FALSE(xml.doc.Active());
    EXPECT_EQ(xml.doc.XML(), u"");
    EXPECT_THROW(xml.doc.DocumentElement(), EXMLDocError);
}

class UnreadableFile : public testing::TestWithParam<const char*> {};

TEST_P(UnreadableFile, IsALoadErrorWithTheSystemsReason)
{
    // Every case gets the whole set of entries, and the parameter picks one of them. Nothing
    // creates missing.xml, which is the point of that case.
    const TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    MakeFifo(dir / "fifo");
    // One byte past the largest size a stream may load, so the size alone has to cause the
    // refusal.
    MakeSparseFile(dir / "huge.xml", TMemoryStream::MaxFileSize + 1);
    const auto name = rtl::FromUtf8((dir / GetParam()).string());
    TXMLDocument doc;
    try {
        doc.LoadFromFile(name);
        FAIL() << "loaded";
    } catch (const EDOMParseError& error) {
        EXPECT_NE(error.Message().find(name), UnicodeString::npos) << rtl::ToUtf8(error.Message());
        EXPECT_NE(error.Message().find(u"\r\n行: 0\r\n"), UnicodeString::npos) << rtl::ToUtf8(error.Message());
    }
    EXPECT_FALSE(doc.Active());
}

// A FIFO is refused before it is opened, which would wait for a writer.
INSTANTIATE_TEST_SUITE_P(Table, UnreadableFile, testing::Values("missing.xml", "folder", "fifo", "huge.xml"));

TEST(TXMLDocument, InactiveComponentRefusesDocumentWork)
{
    TXMLDocument doc;
    EXPECT_FALSE(doc.Active());
    // XML() answers an inactive document with an empty text, while the calls below throw.
    EXPECT_EQ(doc.XML(), u"");
    EXPECT_THROW(doc.DocumentElement(), EXMLDocError);
    EXPECT_THROW(doc.SaveToFile(u"never.xml"), EXMLDocError);
    EXPECT_THROW(doc.GetDocBinding(u"a", nullptr, u""), EXMLDocError);
}

TEST(TXMLDocument, GetDocBindingCreatesAMissingRoot)
{
    TXMLDocument doc;
    // Activating without a file gives an empty document, which has no root until GetDocBinding
    // creates one. That creation counts as a change.
    doc.SetActive(true);
    const auto root = doc.GetDocBinding(u"methodCall", nullptr, u"");
    EXPECT_EQ(root->NodeName(), u"methodCall");
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.XML(), u"<?xml version=\"1.0\"?>\r\n<methodCall/>\r\n");
}

// Adds nothing to IXMLNode. It serves as a mark: a cast to it succeeds only on a view made as
// TTyped.
class ITyped : public virtual IXMLNode {};
class TTyped : public TXMLNode, public virtual ITyped {};

struct Binding {
    const char* name;
    const char* document;
    bool typed;
};

class GetDocBinding : public testing::TestWithParam<Binding> {};

// A root with another name is still returned, but as a plain view, so the caller learns of the
// mismatch only by casting. The prefix is ignored in the match and the case of letters is not.
TEST_P(GetDocBinding, ViewsTheRootAsTheClassWhenItsNameIsTheTag)
{
    LoadedXML xml(GetParam().document);
    const auto root = xml.doc.GetDocBinding(u"call", xmlnode::NodeClass<TTyped>(), u"");
    EXPECT_EQ(std::dynamic_pointer_cast<ITyped>(root) != nullptr, GetParam().typed);
    if (!GetParam().typed) {
        // InterfaceCast throws where dynamic_pointer_cast gives null.
        EXPECT_THROW(xmlnode::InterfaceCast<ITyped>(root), EIntfCastError);
    }
    EXPECT_FALSE(xml.doc.Modified());
}

INSTANTIATE_TEST_SUITE_P(Table, GetDocBinding,
    testing::Values(Binding{"SameName", "<call/>", true}, Binding{"PrefixedName", "<p:call xmlns:p=\"urn:x\"/>", true},
        Binding{"OtherName", "<reply/>", false}, Binding{"OtherCase", "<Call/>", false}),
    test_support::RowName);

TEST(TXMLDocument, DocumentElementKeepsTheBinding)
{
    LoadedXML xml("<call/>");
    // The returned view is dropped at once, so the document itself has to remember the class for
    // the next DocumentElement call.
    xml.doc.GetDocBinding(u"call", xmlnode::NodeClass<TTyped>(), u"");
    EXPECT_NE(std::dynamic_pointer_cast<ITyped>(xml.doc.DocumentElement()), nullptr);
}

TEST(TXMLDocument, RootHeldAsTwoClassesGivesTwoSafeViews)
{
    auto xml = std::make_unique<LoadedXML>("<call><p/></call>");
    const auto plain = xml->doc.DocumentElement();
    // The plain view taken earlier is not turned into the typed one. Both stay usable side by side
    // on the same root.
    const auto typed = xml->doc.GetDocBinding(u"call", xmlnode::NodeClass<TTyped>(), u"");
    EXPECT_EQ(std::dynamic_pointer_cast<ITyped>(plain), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ITyped>(typed), nullptr);
    const auto child = typed->ChildNodes()->Nodes(u"p");
    EXPECT_EQ(plain->ChildNodes()->Count(), 1);
    // Destroys the document while three references to its nodes are still held. They have to
    // notice this and throw instead of reading a tree that is gone.
    xml.reset();
    EXPECT_THROW(plain->NodeName(), EXMLDocError);
    EXPECT_THROW(typed->NodeName(), EXMLDocError);
    EXPECT_THROW(child->NodeName(), EXMLDocError);
}

// The three ways a held document is closed.
struct Closing {
    const char* name;
    // Takes the owning pointer by reference so that a closing can destroy the document and not
    // only deactivate it.
    std::function<void(std::unique_ptr<TXMLDocument>&, const TempDir&)> close;
};

// LoadAnother uses a file name of its own, which leaves doc.xml free to show whether the first
// document was written back.
const Closing closings[] = {
    {"SetActiveFalse", [](auto& doc, const TempDir&) { doc->SetActive(false); }},
    {"LoadAnother",
        [](auto& doc, const TempDir& dir) {
            dir.Write("other.xml", "<other/>");
            doc->LoadFromFile(rtl::FromUtf8((dir / "other.xml").string()));
        }},
    {"Destroy", [](auto& doc, const TempDir&) { doc.reset(); }},
};

class AutoSave : public testing::TestWithParam<Closing> {
protected:
    // The file as written: a rewrite would change its line ends and spacing.
    static constexpr std::string_view Original = "<a >\r\n <b/>\r\n</a>\r\n";

    std::unique_ptr<TXMLDocument> Load(TXMLDocOptions options = {doNodeAutoCreate, doAutoSave})
    {
        dir.Write("doc.xml", Original);
        auto doc = std::make_unique<TXMLDocument>();
        doc->Options = options;
        doc->LoadFromFile(rtl::FromUtf8((dir / "doc.xml").string()));
        return doc;
    }
    TempDir dir;
};

TEST_P(AutoSave, WritesAChangedDocumentBackOnClose)
{
    auto doc = Load();
    // Asking for a child that does not exist creates it under doNodeAutoCreate, and this makes the
    // change.
    doc->DocumentElement()->ChildNodes()->Nodes(u"c");
    GetParam().close(doc, dir);
    // The rewrite adds a declaration, drops the blank in <a > and turns CR LF into LF. The new c
    // stands after the last line end because it is appended behind that text.
    EXPECT_EQ(dir.Read("doc.xml"), "<?xml version=\"1.0\"?>\n<a>\n <b/>\n<c/></a>\n");
}

TEST_P(AutoSave, LeavesAnUnchangedDocumentAlone)
{
    auto doc = Load();
    // FindNode only looks and creates nothing, so the document stays unmodified.
    doc->DocumentElement()->ChildNodes()->FindNode(u"b");
    GetParam().close(doc, dir);
    EXPECT_EQ(dir.Read("doc.xml"), Original);
}

TEST_P(AutoSave, WritesNothingAfterDiscardChanges)
{
    auto doc = Load();
    doc->DocumentElement()->ChildNodes()->Nodes(u"c");
    // Clearing Modified is enough to keep the close from writing, even though the option is still
    // on.
    doc->DiscardChanges();
    EXPECT_FALSE(doc->Modified());
    GetParam().close(doc, dir);
    EXPECT_EQ(dir.Read("doc.xml"), Original);
}

TEST_P(AutoSave, IsOffWithoutTheOption)
{
    auto doc = Load({doNodeAutoCreate});
    doc->DocumentElement()->ChildNodes()->Nodes(u"c");
    GetParam().close(doc, dir);
    EXPECT_EQ(dir.Read("doc.xml"), Original);
}

INSTANTIATE_TEST_SUITE_P(Table, AutoSave, testing::ValuesIn(closings), test_support::RowName);

TEST(TXMLDocument, SavedDocumentIsNotWrittenAgainOnClose)
{
    LoadedXML xml("<a/>");
    xml.doc.DocumentElement()->SetText(u"x");
    xml.doc.SaveToFile(xml.Name());
    EXPECT_FALSE(xml.doc.Modified());
    // Replaces the file behind the document's back. A second write on close would put the saved
    // document over <kept/> and be seen.
    xml.dir.Write("doc.xml", "<kept/>");
    xml.doc.SetActive(false);
    EXPECT_EQ(xml.File(), "<kept/>");
}

TEST(TXMLDocument, FailingAutoSaveStillClosesAndIsReported)
{
    auto xml = std::make_unique<LoadedXML>("<a/>");
    xml->doc.DocumentElement()->ChildNodes()->Nodes(u"b");
    std::filesystem::remove(xml->dir / "doc.xml");
    // A folder under the file's name makes the write fail without relying on file permissions,
    // which may not bind the user running the tests.
    std::filesystem::create_directory(xml->dir / "doc.xml");
    EXPECT_THROW(xml->doc.SetActive(false), EFCreateError);
    // The caller gets the error, yet the document is closed all the same, so the failed save
    // cannot keep it open.
    EXPECT_FALSE(xml->doc.Active());
}

TEST(TXMLDocument, DestructorDropsAFailingAutoSave)
{
    auto xml = std::make_unique<LoadedXML>("<a/>");
    xml->doc.DocumentElement()->ChildNodes()->Nodes(u"b");
    std::filesystem::remove(xml->dir / "doc.xml");
    std::filesystem::create_directory(xml->dir / "doc.xml");
    // An exception leaving a destructor would normally end the program, so the failed save has to
    // be swallowed here, unlike in SetActive.
    EXPECT_NO_THROW(xml.reset());
}

class HeldReference : public testing::TestWithParam<Closing> {};

TEST_P(HeldReference, FailsCleanlyOnceItsDocumentIsClosed)
{
    const TempDir dir;
    dir.Write("doc.xml", "<a><b>x</b></a>");
    auto doc = std::make_unique<TXMLDocument>();
    doc->LoadFromFile(rtl::FromUtf8((dir / "doc.xml").string()));
    const auto root = doc->DocumentElement();
    // The child list is held along with the nodes, since it too reaches into the document and has
    // to fail in the same way.
    const auto children = root->ChildNodes();
    const auto child = children->Nodes(u"b");
    // After LoadAnother the component is active again with a different tree. The references must
    // therefore be tied to the document they came from; asking whether the component is active
    // would not be enough.
    GetParam().close(doc, dir);
    EXPECT_THROW(root->NodeName(), EXMLDocError);
    EXPECT_THROW(child->Text(), EXMLDocError);
    EXPECT_THROW(child->SetText(u"y"), EXMLDocError);
    EXPECT_THROW(children->Count(), EXMLDocError);
    EXPECT_THROW(children->Nodes(u"b"), EXMLDocError);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldReference, testing::ValuesIn(closings), test_support::RowName);

}  // namespace
