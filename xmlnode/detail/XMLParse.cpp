#include "xmlnode/detail/XMLParse.h"

#include <climits>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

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

// The excerpt of the faulty line in an EDOMParseError.
constexpr std::size_t ExcerptChars = 40;

struct ParserCtxtDeleter {
    void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter>;

// NONET still lets libxml2 open local files; this resolver, set on each parse's own context,
// refuses every external resource (an external subset or entity) that parse asks for.
xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }

// Errors are read from the context afterwards; this keeps libxml2 from printing them.
void IgnoreError(void*, xmlErrorPtr) {}

// A context for one parse, with the refusals above.
ParserCtxtPtr SafeContext()
{
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw EDOMParseError(u"XML パーサーを作成できません", 0, u"");
    ctxt->sax->serror = IgnoreError;
    ctxt->sax->resolveEntity = RefuseExternalEntity;
    return ctxt;
}

UnicodeString Reason(const xmlError* error)
{
    if (!error || !error->message)
        return u"XML ドキュメントを解析できません";
    // libxml2 ends its messages with a line break.
    return rtl::FromUtf8(rtl::TrimBytes(error->message, "\r\n"));
}

// The line libxml2 reports for the parse's error; 0 when it gives none.
int ErrorLine(xmlParserCtxt* ctxt)
{
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    return error ? error->line : 0;
}

struct InputBufferDeleter {
    void operator()(xmlParserInputBuffer* input) const noexcept { xmlFreeParserInputBuffer(input); }
};
using InputBufferPtr = std::unique_ptr<xmlParserInputBuffer, InputBufferDeleter>;

// The parser's own copy of the bytes, as xmlCtxtReadMemory makes one: an input that holds
// the whole document, which the parser asks for no more and lets be as large as the file's
// bound allows.
InputBufferPtr InputOf(std::string_view bytes)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw EDOMParseError(u"XML ドキュメントが大きすぎます", 0, u"");
    InputBufferPtr input(
        xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE));
    if (!input)
        throw std::bad_alloc();
    return input;
}

// Parses an input that holds the whole document, as xmlCtxtReadMemory parses its copy of
// the bytes: the same steps on the same buffer, so the tree, the errors and the bounds are
// those of a parse from memory. nullptr when the document is not well-formed.
XMLDocPtr ParseInput(xmlParserCtxt* ctxt, InputBufferPtr input, const std::string& url)
{
    xmlCtxtReset(ctxt);
    xmlParserInput* stream = xmlNewIOInputStream(ctxt, input.get(), XML_CHAR_ENCODING_NONE);
    if (!stream)
        throw std::bad_alloc();
    static_cast<void>(input.release());  // the stream owns it now
    inputPush(ctxt, stream);
    xmlCtxtUseOptions(ctxt, ParseOptions);
    stream->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url.c_str())));
    xmlParseDocument(ctxt);
    XMLDocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    return ctxt->wellFormed ? std::move(doc) : nullptr;
}

// The faulty line, read again from the file; empty when the file cannot be read now.
UnicodeString ExcerptFromFile(rtl::FileReader& file, int line)
{
    try {
        return SourceLineExcerpt(file.ReadAll(), line, ExcerptChars);
    } catch (const EStreamError&) {
        return {};
    }
}

}  // namespace

XMLDocPtr ParseXMLSafely(std::string_view bytes, const std::string& url)
{
    const ParserCtxtPtr ctxt = SafeContext();
    XMLDocPtr doc = ParseInput(ctxt.get(), InputOf(bytes), url);
    if (!doc) {
        const int line = ErrorLine(ctxt.get());
        throw EDOMParseError(
            Reason(xmlCtxtGetLastError(ctxt.get())), line, SourceLineExcerpt(bytes, line, ExcerptChars));
    }
    return doc;
}

XMLDocPtr ParseXMLSafely(rtl::FileReader& file, const std::string& url)
{
    const ParserCtxtPtr ctxt = SafeContext();
    // The file's bytes go as soon as the parser has its copy, before the tree grows beside it.
    InputBufferPtr input = InputOf(file.ReadAll());
    XMLDocPtr doc = ParseInput(ctxt.get(), std::move(input), url);
    if (!doc) {
        // The parser's copy may be converted from its encoding or cut by now: the faulty
        // line is read again from the file.
        const int line = ErrorLine(ctxt.get());
        throw EDOMParseError(Reason(xmlCtxtGetLastError(ctxt.get())), line, ExcerptFromFile(file, line));
    }
    return doc;
}

}  // namespace xmlnode::detail
