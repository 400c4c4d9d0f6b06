#include "xmlnode/detail/XMLParse.h"

#include <algorithm>
#include <exception>
#include <libxml/parser.h>
#include <memory>

#include "rtl/AsciiText.h"
#include "rtl/Exceptions.h"
#include "xmlnode/detail/TreeBuilder.h"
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

// Hands the parser its bytes a chunk at a time, as it asks for more, from memory or from a
// file read on 64 KiB at a time. The parser's buffer holds only what it has not consumed
// yet: no copy of the document stands beside the tree, and libxml2's bounds are the same
// wherever the bytes come from (a text over 10,000,000 bytes is refused, in any script).
class ChunkedInput {
public:
    explicit ChunkedInput(std::string_view bytes) : pending_(bytes) {}
    explicit ChunkedInput(rtl::FileReader& file)
        : file_(&file),
          chunk_(std::make_unique_for_overwrite<char[]>(ChunkBytes))
    {
    }

    // The document this input holds, parsed on ctxt; nullptr when it is not well-formed. A
    // failure to read is rethrown as the reader's own.
    XMLDocPtr Parse(xmlParserCtxt* ctxt, const std::string& url)
    {
        XMLDocPtr doc(xmlCtxtReadIO(ctxt, Read, nullptr, this, url.c_str(), nullptr, ParseOptions));
        if (failure_)
            std::rethrow_exception(failure_);
        return doc;
    }

private:
    static constexpr std::size_t ChunkBytes = 64 * 1024;

    // The parser's read callback: its caller is C, so an exception is kept, not thrown.
    static int Read(void* context, char* buffer, int length) noexcept
    {
        auto* input = static_cast<ChunkedInput*>(context);
        try {
            return static_cast<int>(input->Serve(buffer, static_cast<std::size_t>(length)));
        } catch (...) {
            input->failure_ = std::current_exception();
            return -1;
        }
    }

    std::size_t Serve(char* buffer, std::size_t length)
    {
        if (pending_.empty() && file_)
            pending_ = {chunk_.get(), file_->Read(chunk_.get(), ChunkBytes)};
        const std::size_t served = std::min(length, pending_.size());
        std::copy_n(pending_.data(), served, buffer);
        pending_.remove_prefix(served);
        return served;
    }

    rtl::FileReader* file_ = nullptr;
    std::unique_ptr<char[]> chunk_;
    std::string_view pending_;
    std::exception_ptr failure_;
};

// The faulty line, read again from the file; empty when the file cannot be read now.
UnicodeString ExcerptFromFile(rtl::FileReader& file, int line)
{
    try {
        return SourceLineExcerpt(file.ReadAll(), line, ExcerptChars);
    } catch (const EStreamError&) {
        return {};
    }
}

// The document of input, parsed on a safe context into the layer's own tree; excerpt gives
// the faulty line of a refusal.
template <class Excerpt>
std::unique_ptr<Document> ParseDocument(ChunkedInput input, const std::string& url, Excerpt excerpt)
{
    const ParserCtxtPtr ctxt = SafeContext();
    auto document = std::make_unique<Document>();
    const TreeBuilder builder(ctxt.get(), *document);
    XMLDocPtr shell = input.Parse(ctxt.get(), url);
    builder.RethrowFailure();
    const auto& refusal = builder.Refused();
    if (refusal && (refusal->first || shell))
        throw EDOMParseError(rtl::FromUtf8(refusal->message), refusal->line, excerpt(refusal->line));
    if (!shell) {
        const int line = ErrorLine(ctxt.get());
        throw EDOMParseError(Reason(xmlCtxtGetLastError(ctxt.get())), line, excerpt(line));
    }
    document->Adopt(std::move(shell));
    return document;
}

}  // namespace

std::unique_ptr<Document> ParseXMLSafely(std::string_view bytes, const std::string& url)
{
    return ParseDocument(
        ChunkedInput(bytes), url, [&](int line) { return SourceLineExcerpt(bytes, line, ExcerptChars); });
}

// The parser has let go of what it read: the faulty line is read again from the file.
std::unique_ptr<Document> ParseXMLSafely(rtl::FileReader& file, const std::string& url)
{
    return ParseDocument(ChunkedInput(file), url, [&](int line) { return ExcerptFromFile(file, line); });
}

XMLDocPtr ParseLibxml2Tree(std::string_view bytes, const std::string& url)
{
    const ParserCtxtPtr ctxt = SafeContext();
    XMLDocPtr doc = ChunkedInput(bytes).Parse(ctxt.get(), url);
    if (!doc) {
        const int line = ErrorLine(ctxt.get());
        throw EDOMParseError(
            Reason(xmlCtxtGetLastError(ctxt.get())), line, SourceLineExcerpt(bytes, line, ExcerptChars));
    }
    return doc;
}

}  // namespace xmlnode::detail
