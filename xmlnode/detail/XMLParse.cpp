#include "xmlnode/detail/XMLParse.h"

#include <climits>

#include <libxml/parser.h>

#include "rtl/AsciiText.h"
#include "rtl/Exceptions.h"
#include "xmlnode/detail/XMLText.h"

namespace xmlnode::detail {

namespace {

// Parse options: every switch that loads or substitutes outside content stays off
// (NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE, HUGE); NONET forbids network access.
// COMPACT keeps short texts inside their nodes instead of a buffer each: the tree reads
// the same and a large reply parses faster.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_COMPACT;

struct ParserCtxtDeleter {
    void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter>;

// NONET still lets libxml2 open local files; this resolver, set on each parse's own context,
// refuses every external resource (an external subset or entity) that parse asks for.
xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }

// Errors are read from the context afterwards; this keeps libxml2 from printing them.
void IgnoreError(void*, xmlErrorPtr) {}

UnicodeString Reason(const xmlError* error)
{
    if (!error || !error->message)
        return u"XML ドキュメントを解析できません";
    // libxml2 ends its messages with a line break.
    return rtl::FromUtf8(rtl::TrimBytes(error->message, "\r\n"));
}

}  // namespace

XMLDocPtr ParseXMLSafely(std::string_view bytes, const std::string& url)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw EDOMParseError(u"XML ドキュメントが大きすぎます", 0, u"");
    const ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw EDOMParseError(u"XML パーサーを作成できません", 0, u"");
    ctxt->sax->serror = IgnoreError;
    ctxt->sax->resolveEntity = RefuseExternalEntity;
    XMLDocPtr doc(xmlCtxtReadMemory(
        ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), url.c_str(), nullptr, ParseOptions));
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(ctxt.get());
        const int line = error ? error->line : 0;
        throw EDOMParseError(Reason(error), line, SourceLineExcerpt(bytes, line, 40));
    }
    return doc;
}

}  // namespace xmlnode::detail
