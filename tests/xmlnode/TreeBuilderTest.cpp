// The layer's own tree against libxml2's tree of the same parse: the same refusal, or the
// same walk, the same saved bytes and the same text.
#include "xmlnode/detail/TreeBuilder.h"

#include <gtest/gtest.h>
#include <string>

#include "tests/support/EntityBomb.h"
#include "tests/support/NamedRow.h"
#include "tests/xmlnode/TreeComparison.h"

namespace {

using test_support::PrintTo;
using xmlnode::detail::ParseXMLSafely;
using xmlnode::detail::TreeBuilder;

// The input is a std::string because one case holds zero bytes, which would end a C string early,
// and because the depth and length cases are built at run time.
struct Bytes {
    const char* name;
    std::string bytes;
};

class SameAsLibxml2 : public testing::TestWithParam<Bytes> {};

TEST_P(SameAsLibxml2, RefusesOrWalksAndSavesTheSame)
{
    // Difference gives nullptr both when the two trees agree and when both parsers refuse with the
    // same message, so a refused input passes here as well.
    const char* difference = tree_comparison::Difference(GetParam().bytes);
    EXPECT_EQ(difference, nullptr) << difference;
}

// Each element holds the next and the innermost is empty: a depth of 2 gives <a><a></a></a>.
std::string Nested(std::size_t depth)
{
    std::string doc;
    for (std::size_t i = 0; i < depth; ++i)
        doc += "<a>";
    for (std::size_t i = 0; i < depth; ++i)
        doc += "</a>";
    return doc;
}

// The size counts the characters of the text alone, not the tags, so it can be set against
// MaxTextSize directly.
std::string LongText(std::size_t size) { return "<a>" + std::string(size, 'x') + "</a>"; }

// The depth and length cases are built from TreeBuilder's own bounds, one on the bound and one
// just past it, so they move along when a bound changes. The CDATA case takes the length that is
// one too many for a text, since the two kinds need not share a bound.
INSTANTIATE_TEST_SUITE_P(Table, SameAsLibxml2,
    testing::Values(Bytes{"UndeclaredPrefixes", "<a p:x=\"1\" y=\"\xe6\x97\xa5\"><q:b/></a>"},
        Bytes{"DefaultNamespaceUndeclared", "<a xmlns=\"u\"><b xmlns=\"\"><c/></b></a>"},
        Bytes{"DoctypeEntitiesAndDefaults",
            "<!--x--><?pi?><!DOCTYPE a [<!ENTITY e \"v&#38;w\"><!ATTLIST a z CDATA \"def\">]><?pi2 data?>"
            "<a q=\"&e;&amp;&lt;&#60;&#x41;\">&e;<![CDATA[a]]><![CDATA[]]><![CDATA[b]]>t&#65;&amp;</a><!--after-->"},
        Bytes{"EmptyCommentsBeforeAnyText", "<a><!----><!----></a>"},
        Bytes{"EmptyCDataBeforeAnyText", "<a><![CDATA[]]><![CDATA[]]>x<?pi?></a>"},
        Bytes{"EntityHoldingElements", "<!DOCTYPE a [<!ENTITY e \"<b>in</b>\">]><a>&e;&e;</a>"},
        Bytes{"ExternalEntityLeftUnread", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>"},
        Bytes{"UndefinedEntity", "<a>&undefined;</a>"},
        Bytes{"UndefinedEntityBesideAnExternalSubset", "<!DOCTYPE a SYSTEM \"x.dtd\"><a>&undefined;</a>"},
        Bytes{"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><a/>"},
        Bytes{"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xe9\">\xe9\r\n</a>"},
        Bytes{"Utf16WithoutDeclaration",
            std::string("\xfe\xff\x00<\x00"
                        "a\x00/\x00>",
                9)},
        Bytes{"XMLPrefixAndRedeclaredPrefix",
            "<a xml:lang=\"ja\" xmlns:p=\"u\" p:b=\"&quot;'\"><p:c xmlns:p=\"v\"/></a>"},
        Bytes{"ShiftJisLackingACharacter", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>&#x65E5;</a>"},
        Bytes{"AttributeBlanks", "<a><b c=\"1\"\td=\"2&#9;&#10;\" /></a>"},
        Bytes{"XHTMLAfterAComment",
            "<!--before--><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
            "<title>x</title></head><body><br/><p lang=\"ja\"/><a name=\"n\">&amp;</a><input checked=\"\"/>"
            "<script>a &lt; b</script></body></html>"},
        Bytes{"XHTMLInShiftJis",
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
            "Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><html><head/><body "
            "xml:lang=\"en\">\x93\xfa</body></html>"},
        Bytes{"EntityBomb", EntityBombDoctype("lolz") + "<lolz>&l9;</lolz>"},
        Bytes{"EntityBombInAnAttribute", EntityBombDoctype("lolz") + "<lolz a=\"&l9;\"/>"},
        Bytes{"AsDeepAsAllowed", Nested(TreeBuilder::MaxOpenElements + 1)},
        Bytes{"TooDeep", Nested(TreeBuilder::MaxOpenElements + 2)},
        Bytes{"TextAsLongAsAllowed", LongText(TreeBuilder::MaxTextSize)},
        Bytes{"TextTooLong", LongText(TreeBuilder::MaxTextSize + 1)},
        Bytes{
            "CDataLongerThanATextMayBe", "<a><![CDATA[" + std::string(TreeBuilder::MaxTextSize + 1, 'x') + "]]></a>"}),
    test_support::RowName);

TEST(TreeBuilder, RefusesTheElementPastTheDepthBoundWithLibxml2sText)
{
    try {
        ParseXMLSafely(Nested(TreeBuilder::MaxOpenElements + 2), "deep.xml");
        // A parse that raises nothing has to fail here, or the test would pass without a single
        // check.
        FAIL() << "parsed";
    } catch (const EDOMParseError& error) {
        // Only the start of the message is compared, which leaves the rest of it open. The line is
        // 1 because Nested writes no line ends.
        EXPECT_TRUE(error.Message().starts_with(u"Excessive depth in document: 256 use XML_PARSE_HUGE option\r\n行: 1"))
            << rtl::ToUtf8(error.Message());
    }
}

TEST(TreeBuilder, KeepsTextAsTheParserGivesIt)
{
    // The root gets three children: a text, the element b and a CDATA section. The references stay
    // within the one text node, and CR LF arrives as LF, as XML asks of a parser.
    const auto document = ParseXMLSafely("<a>\n  x&amp;y&#65;\r\n<b> </b><![CDATA[ c ]]></a>", "text.xml");
    const auto root = document->Root();
    const auto text = document->FirstChild(root);
    EXPECT_EQ(document->Content(text), "\n  x&yA\n");
    // The node after the text is b, whose only child is a single blank. A tree that dropped blank
    // texts would have no child to read here.
    EXPECT_EQ(document->Content(document->FirstChild(document->Next(text))), " ");
    EXPECT_EQ(document->Content(document->LastChild(root)), " c ");
}

}  // namespace
