/*
 * Checks what ParseXMLSafely makes of bytes in memory and of a file read in chunks: the error
 * message, the treatment of entities, the nodes kept and the size limits. The helpers turn a parse
 * into a string, either the error message or the root's resolved text, so that the tests can
 * compare results directly. Parsing from memory and from a file is expected to give the same
 * message, which several tests compare. The external entity tests place real files in a temporary
 * folder and look for their contents in the result.
 */
#include "xmlnode/detail/XMLParse.h"

#include <gtest/gtest.h>
#include <libxml/entities.h>
#include <libxml/parser.h>

#include "tests/support/EntityBomb.h"
#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

namespace {

using xmlnode::detail::Document;
using xmlnode::detail::NodeId;
using xmlnode::detail::NodeKind;
using xmlnode::detail::NoNode;
using xmlnode::detail::ParseXMLSafely;

using test_support::PrintTo;

// Gives the message of a parse error, or the marker "(parsed)" when there was none. Exceptions of
// another type pass through and fail the test.
UnicodeString ParseError(std::string_view bytes)
{
    try {
        ParseXMLSafely(bytes, "test.xml");
    } catch (const EDOMParseError& error) {
        return error.Message();
    }
    return u"(parsed)";
}

// The same bytes parsed from a file, as a document's load reads them.
UnicodeString FileParseError(std::string_view bytes)
{
    const TempDir dir;
    dir.Write("test.xml", bytes);
    try {
        // The second argument bounds the size of the file; 1 GiB is far above these inputs, so a
        // refusal comes from the parser.
        rtl::FileReader file(rtl::FromUtf8((dir / "test.xml").string()), 1u << 30);
        ParseXMLSafely(file, "test.xml");
    } catch (const EDOMParseError& error) {
        return error.Message();
    }
    return u"(parsed)";
}

TEST(ParseXMLSafely, ErrorNamesReasonLineAndSourceText)
{
    // The message has three parts joined by \r\n: the parser's reason, the line number and that
    // line of the source with its leading blanks. The line is the one with the wrong closing tag.
    EXPECT_EQ(
        ParseError("<a>\n  <b></c>\n</a>\n"), u"Opening and ending tag mismatch: b line 2 and c\r\n行: 2\r\n  <b></c>");
}

std::string Repeated(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// The bytes are a std::string and not a C string, because the UTF-16 row contains zero bytes.
struct BadInput {
    const char* name;
    std::string bytes;
    int line;
    UnicodeString sourceText;
};

class ParseErrorShape : public testing::TestWithParam<BadInput> {};

// Compares the end of the message, its line number and source text, and leaves the parser's
// wording open.
TEST_P(ParseErrorShape, CarriesLineAndAtMost40Characters)
{
    const auto message = ParseError(GetParam().bytes);
    const auto expectedTail = u"\r\n行: " + IntToStr(GetParam().line) + u"\r\n" + GetParam().sourceText;
    // Stops here when the message is too short, as the start position for substr below would then
    // be no valid one.
    ASSERT_GE(message.size(), expectedTail.size()) << rtl::ToUtf8(message);
    EXPECT_EQ(message.substr(message.size() - expectedTail.size()), expectedTail) << rtl::ToUtf8(message);
    EXPECT_EQ(FileParseError(GetParam().bytes), message) << "read from a file in chunks";
}

INSTANTIATE_TEST_SUITE_P(Table, ParseErrorShape,
    testing::Values(BadInput{"Empty", "", 1, u""},
        BadInput{"LongLineCut", "<a>\n<b>" + std::string(60, 'x') + "</c></a>", 2, u"<b>" + UnicodeString(37, u'x')},
        BadInput{"CarriageReturnDropped", "<a>\r\n<b></c>\r\n</a>", 2, u"<b></c>"},
        BadInput{"ShiftJisLineDecoded", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x93\xfa\x96\x7b</b>\n", 2,
            u"<a>日本</b>"},
        BadInput{"Utf16LineDecoded", std::string("\xFF\xFE<\0a\0>\0\n\0<\0/\0b\0>\0", 18), 2, u"</b>"},
        BadInput{"UndefinedEntity", "<a>&nothing;</a>", 1, u"<a>&nothing;</a>"},
        BadInput{
            "PastTheFirstChunksOfAFile", "<a>\n" + Repeated("<b>x</b>\n", 20000) + "<c></d>\n</a>", 20002, u"<c></d>"}),
    test_support::RowName);

// The texts under node, each entity reference as far as the parse loaded its entity.
std::string ContentOf(const Document& document, NodeId node)
{
    std::string text;
    for (NodeId child = document.FirstChild(node); child != NoNode; child = document.Next(child)) {
        if (document.Kind(child) == NodeKind::Element)
            text += ContentOf(document, child);
        if (document.Kind(child) == NodeKind::Text || document.Kind(child) == NodeKind::CData)
            text += document.Content(child);
        // A reference stays a node of its own in the tree, with the entity's name as its content,
        // so its text has to be looked up in the document's declarations.
        if (document.Kind(child) == NodeKind::EntityRef) {
            const std::string name(document.Content(child));
            const xmlEntity* entity = xmlGetDocEntity(document.Shell(), reinterpret_cast<const xmlChar*>(name.c_str()));
            // An external entity that was not loaded is declared but has no content, and adds
            // nothing here.
            if (entity && entity->content)
                text += reinterpret_cast<const char*>(entity->content);
        }
    }
    return text;
}

// The root's text with every entity reference resolved as far as the parse loaded it;
// "" when the parse refused the document.
std::string ResolvedText(const TempDir& dir, std::string doc)
{
    // Puts the path of the temporary file in place of its bare name, so that a reference points to
    // a file that exists. The search goes on behind the inserted path, since the path itself ends
    // in the name and would be found again without end.
    for (const std::string_view file : {"secret.txt", "evil.dtd"}) {
        const auto path = (dir / file).string();
        for (auto at = doc.find(file); at != std::string::npos; at = doc.find(file, at + path.size()))
            doc.replace(at, file.size(), path);
    }
    try {
        const auto parsed = ParseXMLSafely(doc, (dir / "doc.xml").string());
        return ContentOf(*parsed, parsed->Root());
    } catch (const EDOMParseError&) {
        return "";
    }
}

TEST(ParseXMLSafely, InternalEntityResolves)
{
    // The counterpart to the tests below: it shows that ResolvedText does report an entity's text
    // once loaded, so its absence there means something.
    const TempDir dir;
    EXPECT_EQ(ResolvedText(dir, "<!DOCTYPE r [<!ENTITY x \"TOPSECRET\">]><r>&x;</r>"), "TOPSECRET");
}

struct External {
    const char* name;
    const char* doc;
};

class ExternalReference : public testing::TestWithParam<External> {};

TEST_P(ExternalReference, LeavesTheLocalFileUnread)
{
    const TempDir dir;
    dir.Write("secret.txt", "TOPSECRET");
    dir.Write("evil.dtd", "<!ENTITY x \"TOPSECRET\">");
    // Holds for a refused document, which gives an empty text, as well as for one that parses with
    // the reference left unresolved.
    EXPECT_EQ(ResolvedText(dir, GetParam().doc).find("TOPSECRET"), std::string::npos);
}

// Four ways to a local file: an entity given by path, one given by file URL, a parameter entity
// that would pull in declarations, and an external DTD. In the last two, x is declared nowhere but
// in evil.dtd.
INSTANTIATE_TEST_SUITE_P(Table, ExternalReference,
    testing::Values(External{"EntityPath", "<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]><r>&x;</r>"},
        External{"EntityFileUrl", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://secret.txt\">]><r>&x;</r>"},
        External{"ParameterEntity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"evil.dtd\"> %p;]><r>&x;</r>"},
        External{"ExternalDtd", "<!DOCTYPE r SYSTEM \"evil.dtd\"><r>&x;</r>"}),
    test_support::RowName);

// Serves as a recognisable address; it loads nothing if it is called.
xmlParserInputPtr LoaderOfTheProcess(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The refusal belongs to each parse; the loader the whole process shares stays what it was.
TEST(ParseXMLSafely, LeavesTheProcessWideLoaderAlone)
{
    const xmlExternalEntityLoader original = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(LoaderOfTheProcess);
    const TempDir dir;
    dir.Write("evil.dtd", "<!ENTITY x \"TOPSECRET\">");
    EXPECT_EQ(ResolvedText(dir, "<!DOCTYPE r SYSTEM \"evil.dtd\"><r>&x;</r>").find("TOPSECRET"), std::string::npos);
    // The checks here use EXPECT, which carries on after a failure, so the original loader is
    // still put back for later tests.
    EXPECT_EQ(xmlGetExternalEntityLoader(), &LoaderOfTheProcess);
    xmlSetExternalEntityLoader(original);
}

TEST(ParseXMLSafely, NestedEntityExpansionIsRefused)
{
    const std::string doc = EntityBombDoctype("lolz") + "<lolz>&l9;</lolz>";
    // Looks for the parser's own reason, so an unrelated parse error does not pass for the
    // refusal.
    EXPECT_NE(ParseError(doc).find(u"Detected an entity reference loop"), UnicodeString::npos);
}

TEST(ParseXMLSafely, KeepsBlanksCommentsAndCData)
{
    // Five pieces of markup would be easy to merge or drop: the blanks on both sides of the
    // comment are text nodes, and the CDATA section is not joined to the blank before it.
    const auto doc = ParseXMLSafely("<a> <!--c--> <![CDATA[x<y]]></a>", "test.xml");
    std::vector<NodeKind> kinds;
    for (NodeId child = doc->FirstChild(doc->Root()); child != NoNode; child = doc->Next(child))
        kinds.push_back(doc->Kind(child));
    EXPECT_EQ(kinds, (std::vector{NodeKind::Text, NodeKind::Comment, NodeKind::Text, NodeKind::CData}));
}

// libxml2 refuses to look more than 10,000,000 bytes ahead in an input it reads on; the
// bytes are handed over a chunk at a time, so a longer document loads whole.
TEST(ParseXMLSafely, FileLongerThanTheParsersLookAheadLoadsWhole)
{
    // Each member takes 10,008 bytes, so 1100 of them make about 11 million, while a single text,
    // at 10,000 bytes, stays far below the parser's bound for one text.
    constexpr int Members = 1100;
    const TempDir dir;
    dir.Write("long.xml", "<a>\n" + Repeated("<b>" + std::string(10'000, 'x') + "</b>\n", Members) + "</a>\n");
    rtl::FileReader file(rtl::FromUtf8((dir / "long.xml").string()), 1u << 30);
    // Guards the test itself: a file below the limit would load whole without proving anything.
    ASSERT_GT(file.Size(), 10'000'000u);
    const auto doc = ParseXMLSafely(file, "long.xml");
    int elements = 0;
    for (NodeId child = doc->FirstChild(doc->Root()); child != NoNode; child = doc->Next(child))
        elements += doc->Kind(child) == NodeKind::Element;
    EXPECT_EQ(elements, Members);
}

// One text past libxml2's bound is refused, from memory or from a file, whatever its letters.
TEST(ParseXMLSafely, TextLongerThanTheParsersBoundIsRefusedInAnyScript)
{
    // One letter takes one byte and the other three in UTF-8. The loop stops at 10,000,001 and
    // 10,000,002 bytes, so the second text has just 3,333,334 letters and must still be refused:
    // the bound counts bytes.
    for (const std::string& letter : {std::string("x"), std::string("\xE3\x81\x82")}) {
        std::string text;
        while (text.size() <= 10'000'000)
            text += letter;
        const std::string doc = "<a>" + text + "</a>";
        EXPECT_NE(ParseError(doc), u"(parsed)") << letter;
        EXPECT_EQ(FileParseError(doc), ParseError(doc)) << letter;
    }
}

// The reader's failure reaches the caller through the parser, as its own error.
TEST(ParseXMLSafely, FileThatGrowsPastItsBoundWhileParsedFailsAsTooLarge)
{
    const TempDir dir;
    const std::string doc = "<a>" + Repeated("<b>x</b>", 20000) + "</a>";
    dir.Write("growing.xml", doc);
    // The bound is exactly the file's present size, so opening succeeds. The file grows after
    // that, while the reader is open.
    rtl::FileReader file(rtl::FromUtf8((dir / "growing.xml").string()), doc.size());
    // The addition is a well-formed comment, so the parser has no complaint of its own and the
    // error must come from the reader.
    dir.Write("growing.xml", doc + "<!--more-->");
    EXPECT_THROW(ParseXMLSafely(file, "growing.xml"), EFOpenError);
}

}  // namespace
