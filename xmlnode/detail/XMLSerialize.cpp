#include "xmlnode/detail/XMLSerialize.h"

#include <algorithm>
#include <memory>

#include <libxml/xmlsave.h>

#include "rtl/AsciiText.h"
#include "rtl/Exceptions.h"

namespace xmlnode::detail {

namespace {

struct SaveCtxtCloser {
    void operator()(xmlSaveCtxt* ctxt) const noexcept { xmlSaveClose(ctxt); }
};

// libxml2's output callback: appends to the std::string behind context. No exception may
// cross libxml2; a failed append is a failed write, which the save reports.
int AppendTo(void* context, const char* bytes, int length) noexcept
{
    try {
        static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
        return length;
    } catch (...) {
        return -1;
    }
}

// Appends the serialised document to out, written straight into it in pieces.
void DumpInto(std::string& out, xmlDoc* doc, const char* encoding, int options)
{
    std::unique_ptr<xmlSaveCtxt, SaveCtxtCloser> ctxt(xmlSaveToIO(AppendTo, nullptr, &out, encoding, options));
    if (!ctxt)
        throw EXMLDocError(u"XML ドキュメントをこのエンコーディングで書き出せません");
    const long written = xmlSaveDoc(ctxt.get(), doc);
    // Closing flushes what the encoder still holds.
    if (xmlSaveClose(ctxt.release()) < 0 || written < 0)
        throw EXMLDocError(u"XML ドキュメントを書き出せません");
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

// The declaration, then the content in UTF-8: naming UTF-8 keeps libxml2 from escaping
// non-ASCII text as character references.
std::string Utf8Document(xmlDoc* doc)
{
    std::string bytes = Declaration(doc);
    DumpInto(bytes, doc, "UTF-8", XML_SAVE_NO_DECL);
    return bytes;
}

bool IsUtf8(const xmlChar* encoding)
{
    return !encoding || rtl::EqualsIgnoringCase(reinterpret_cast<const char*>(encoding), "UTF-8");
}

}  // namespace

std::string DocumentBytes(xmlDoc* doc, bool utf8Bom)
{
    std::string bytes;
    if (doc->encoding)
        DumpInto(bytes, doc, reinterpret_cast<const char*>(doc->encoding), 0);
    else
        bytes = Utf8Document(doc);
    if (utf8Bom && IsUtf8(doc->encoding))
        bytes.insert(0, "\xEF\xBB\xBF");
    return bytes;
}

// Each LF gets its CR in place, from the back, so the text is held once in UTF-16.
UnicodeString DocumentText(xmlDoc* doc)
{
    std::string utf8 = Utf8Document(doc);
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
