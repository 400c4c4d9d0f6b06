#include "xmlnode/detail/XMLWriter.h"

#include <algorithm>
#include <libxml/encoding.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <memory>
#include <string_view>

#include "rtl/AsciiText.h"
#include "rtl/Exceptions.h"
#include "xmlnode/detail/Escape.h"
#include "xmlnode/detail/StringOutput.h"
#include "xmlnode/detail/XHTMLWriter.h"

namespace xmlnode::detail {

namespace {

struct OutputCloser {
    void operator()(xmlOutputBuffer* output) const noexcept { xmlOutputBufferClose(output); }
};

// The tree written into out in an encoding, through libxml2's output buffer and its encoder,
// so that a character the encoding lacks becomes a character reference as libxml2's writer
// makes it. The UTF-8 is gathered and handed over in pieces.
class Writer {
public:
    Writer(std::string& out, const Document& document, const char* encoding) : document_(document), encoding_(encoding)
    {
        xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(encoding);
        if (!handler)
            throw EXMLDocError(u"XML ドキュメントをこのエンコーディングで書き出せません");
        output_.reset(xmlOutputBufferCreateIO(AppendToString, nullptr, &out, handler));
        if (!output_) {
            xmlCharEncCloseFunc(handler);
            throw std::bad_alloc();
        }
    }

    void Write(std::string_view bytes)
    {
        pending_.append(bytes);
        FlushWhenFull();
    }

    // Every top-level node, each followed by a line break, as libxml2 writes a document.
    void WriteChildren()
    {
        for (NodeId node = document_.FirstChild(DocumentNode); node != NoNode; node = document_.Next(node)) {
            WriteSubtree(node);
            Write("\n");
        }
    }

    // Flushes what the encoder still holds; EXMLDocError when a write failed.
    void Close()
    {
        Flush();
        if (xmlOutputBufferClose(output_.release()) < 0 || failed_)
            throw EXMLDocError(u"XML ドキュメントを書き出せません");
    }

private:
    static constexpr std::size_t PieceSize = 64 * 1024;

    void FlushWhenFull()
    {
        if (pending_.size() >= PieceSize)
            Flush();
    }

    void Flush()
    {
        if (pending_.empty())
            return;
        if (xmlOutputBufferWrite(output_.get(), static_cast<int>(pending_.size()), pending_.data()) < 0)
            failed_ = true;
        pending_.clear();
    }

    // Depth first without recursion: a tree as deep as the parser allows costs no stack.
    void WriteSubtree(NodeId top)
    {
        NodeId node = top;
        for (;;) {
            if (document_.Kind(node) == NodeKind::Element) {
                const auto& name = document_.NameOf(node).qualified;
                Write("<");
                Write(name);
                if (const StartTagRest* rest = document_.RestOf(node))
                    Write(rest->written);
                const NodeId first = document_.FirstChild(node);
                if (first != NoNode) {
                    Write(">");
                    node = first;
                    continue;
                }
                Write("/>");
            } else {
                WriteLeaf(node);
            }
            while (node != top && document_.Next(node) == NoNode) {
                node = document_.Parent(node);
                Write("</");
                Write(document_.NameOf(node).qualified);
                Write(">");
            }
            if (node == top)
                return;
            node = document_.Next(node);
        }
    }

    void WriteLeaf(NodeId node)
    {
        const std::string_view content = document_.Content(node);
        switch (document_.Kind(node)) {
        case NodeKind::Text:
            AppendEscapedText(pending_, content);
            FlushWhenFull();
            break;
        case NodeKind::CData:
            WriteCData(content);
            break;
        case NodeKind::Comment:
            Write("<!--");
            Write(content);
            Write("-->");
            break;
        case NodeKind::ProcessingInstruction:
            Write("<?");
            Write(document_.Target(node));
            if (document_.HasData(node)) {
                Write(" ");
                Write(content);
            }
            Write("?>");
            break;
        case NodeKind::EntityRef:
            Write("&");
            Write(content);
            Write(";");
            break;
        case NodeKind::DocumentType:
            // The document type with its declarations, as libxml2 writes it.
            Flush();
            xmlNodeDumpOutput(output_.get(), document_.Shell(),
                reinterpret_cast<xmlNode*>(document_.Shell()->intSubset), 0, 0, encoding_);
            break;
        default:
            break;
        }
    }

    // A "]]>" inside the content ends one section after its "]]" and starts the next.
    void WriteCData(std::string_view content)
    {
        for (;;) {
            const auto end = content.find("]]>");
            Write("<![CDATA[");
            Write(content.substr(0, end == std::string_view::npos ? end : end + 2));
            Write("]]>");
            if (end == std::string_view::npos)
                return;
            content.remove_prefix(end + 2);
        }
    }

    const Document& document_;
    const char* encoding_;
    std::unique_ptr<xmlOutputBuffer, OutputCloser> output_;
    std::string pending_;
    bool failed_ = false;
};

std::string Quoted(const xmlChar* value)
{
    std::string quoted;
    AppendQuoted(quoted, reinterpret_cast<const char*>(value));
    return quoted;
}

// Written the way libxml2 writes it, so that both outputs agree.
std::string Declaration(const xmlDoc* doc)
{
    std::string declaration = "<?xml version=";
    declaration += doc->version ? Quoted(doc->version) : "\"1.0\"";
    if (doc->encoding)
        declaration += " encoding=" + Quoted(doc->encoding);
    if (doc->standalone == 0)
        declaration += " standalone=\"no\"";
    else if (doc->standalone == 1)
        declaration += " standalone=\"yes\"";
    return declaration + "?>\n";
}

std::string Serialised(const Document& document, const char* encoding)
{
    std::string bytes;
    Writer writer(bytes, document, encoding);
    writer.Write(Declaration(document.Shell()));
    writer.WriteChildren();
    writer.Close();
    return bytes;
}

bool IsUtf8(const xmlChar* encoding)
{
    return !encoding || rtl::EqualsIgnoringCase(reinterpret_cast<const char*>(encoding), "UTF-8");
}

// The declaration, then the content in UTF-8, which keeps non-ASCII text as it stands.
std::string Utf8Document(const Document& document)
{
    if (IsXHTML(document))
        return Declaration(document.Shell()) + XHTMLBytes(document, "UTF-8", false);
    return Serialised(document, "UTF-8");
}

}  // namespace

std::string DocumentBytes(const Document& document, bool utf8Bom)
{
    const xmlChar* encoding = document.Shell()->encoding;
    std::string bytes = !encoding ? Utf8Document(document)
        : IsXHTML(document)       ? XHTMLBytes(document, reinterpret_cast<const char*>(encoding), true)
                                  : Serialised(document, reinterpret_cast<const char*>(encoding));
    if (utf8Bom && IsUtf8(encoding))
        bytes.insert(0, "\xEF\xBB\xBF");
    return bytes;
}

// The document's text has CR LF line ends, as the product's XML text has; a memo that shows it
// keeps LF alone, and its Lines give CR LF back (TMemo::SetText, TMemoLines::Text): each end is
// the product's own, so the CRs are put in on purpose. Each LF gets its CR in place, from the back,
// so the text is held once in UTF-16.
UnicodeString DocumentText(const Document& document)
{
    std::string utf8 = Utf8Document(document);
    UnicodeString text = rtl::FromUtf8(utf8);
    utf8 = std::string();
    const auto lineFeeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
    std::size_t from = text.size();
    text.resize(from + lineFeeds);
    for (std::size_t to = text.size(); from > 0 && to != from;) {
        const char16_t unit = text[--from];
        text[--to] = unit;
        if (unit == u'\n')
            text[--to] = u'\r';
    }
    return text;
}

}  // namespace xmlnode::detail
