#include "XMLSerialize.h"

#include <memory>

#include <libxml/xmlsave.h>

#include "AsciiText.h"
#include "Exceptions.h"
#include "XMLHandles.h"

namespace xmlnode::detail {

namespace {

struct SaveCtxtCloser {
    void operator()(xmlSaveCtxt* ctxt) const noexcept { xmlSaveClose(ctxt); }
};

std::string Dump(xmlDoc* doc, const char* encoding, int options)
{
    const XmlBufferPtr buffer(xmlBufferCreate());
    if (!buffer)
        throw std::bad_alloc();
    std::unique_ptr<xmlSaveCtxt, SaveCtxtCloser> ctxt(xmlSaveToBuffer(buffer.get(), encoding, options));
    if (!ctxt)
        throw EXMLDocError(u"XML ドキュメントをこのエンコーディングで書き出せません");
    const long written = xmlSaveDoc(ctxt.get(), doc);
    // Closing flushes what the encoder still holds into the buffer.
    if (xmlSaveClose(ctxt.release()) < 0 || written < 0)
        throw EXMLDocError(u"XML ドキュメントを書き出せません");
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
        static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

std::string Quoted(const xmlChar* value)
{
    const std::string text = reinterpret_cast<const char*>(value);
    const char quote = text.find('"') == std::string::npos ? '"' : '\'';
    return quote + text + quote;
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

// Content in UTF-8 without a declaration: naming UTF-8 keeps libxml2 from escaping
// non-ASCII text as character references.
std::string Utf8Content(xmlDoc* doc) { return Dump(doc, "UTF-8", XML_SAVE_NO_DECL); }

bool IsUtf8(const xmlChar* encoding)
{
    return !encoding || rtl::EqualsIgnoringCase(reinterpret_cast<const char*>(encoding), "UTF-8");
}

}  // namespace

std::string DocumentBytes(xmlDoc* doc, bool utf8Bom)
{
    std::string bytes = doc->encoding ? Dump(doc, reinterpret_cast<const char*>(doc->encoding), 0)
                                      : Declaration(doc) + Utf8Content(doc);
    if (utf8Bom && IsUtf8(doc->encoding))
        bytes.insert(0, "\xEF\xBB\xBF");
    return bytes;
}

UnicodeString DocumentText(xmlDoc* doc)
{
    const UnicodeString text = rtl::FromUtf8(Declaration(doc) + Utf8Content(doc));
    UnicodeString lines;
    lines.reserve(text.size() + text.size() / 32);
    for (const char16_t unit : text) {
        if (unit == u'\n')
            lines += u'\r';
        lines += unit;
    }
    return lines;
}

}  // namespace xmlnode::detail
