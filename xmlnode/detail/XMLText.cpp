/*
 * Converts the tree's UTF-8 to UTF-16, cuts one line out of a document's raw bytes, and compares
 * element names and namespaces. For a line, a UTF-16 byte-order mark has the whole input decoded
 * before it is split. Any other input is split at LF as bytes, and just the wanted line is
 * converted, using the encoding declared at the start of the whole input. Nothing is kept between
 * calls.
 */
#include "xmlnode/detail/XMLText.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <memory>

#include "xmlnode/detail/XMLHandles.h"

namespace xmlnode::detail {

namespace {

struct HandlerCloser {
    void operator()(xmlCharEncodingHandler* handler) const noexcept { xmlCharEncCloseFunc(handler); }
};
using HandlerPtr = std::unique_ptr<xmlCharEncodingHandler, HandlerCloser>;

bool HasUtf8Bom(std::string_view bytes) { return bytes.starts_with(Utf8Bom); }

// The encoding named in an ASCII-compatible XML declaration, or "" when there is none.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (HasUtf8Bom(bytes))
        bytes.remove_prefix(3);
    if (!bytes.starts_with("<?xml"))
        return {};
    // With no "?>", find gives npos and substr takes the whole input, so a cut-off declaration is
    // still searched.
    const auto declaration = bytes.substr(0, bytes.find("?>"));
    const auto key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return {};
    const auto open = declaration.find_first_of("\"'", key);
    if (open == std::string_view::npos)
        return {};
    // The value ends at the same kind of quote that opened it: encoding='Shift_JIS' gives
    // Shift_JIS.
    const auto close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(declaration.substr(open + 1, close - open - 1));
}

UnicodeString DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    UnicodeString text;
    // Stops before a lone last byte, which is dropped. The bytes 30 42 become U+3042 in big-endian
    // order and U+4230 in little-endian order.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

// Bytes in an ASCII-compatible encoding; undecodable input falls back to UTF-8 with replacements.
UnicodeString DecodeBytes(std::string_view bytes, const std::string& encoding)
{
    if (encoding.empty())
        return rtl::FromUtf8(bytes);
    const HandlerPtr handler(xmlFindCharEncodingHandler(encoding.c_str()));
    const XMLBufferPtr in(xmlBufferCreate());
    const XMLBufferPtr out(xmlBufferCreate());
    // An unknown encoding, a failed allocation and a failed conversion all end in the same UTF-8
    // fallback, so the caller always gets a text.
    if (!handler || !in || !out
        || xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data()), static_cast<int>(bytes.size())) != 0
        || xmlCharEncInFunc(handler.get(), out.get(), in.get()) < 0)
        return rtl::FromUtf8(bytes);
    return FromXML(xmlBufferContent(out.get()));
}

// Splits on LF and returns the line's units without a trailing CR.
template <class Text> Text NthLine(const Text& text, int line, typename Text::value_type lineFeed)
{
    std::size_t start = 0;
    for (int current = 1; current < line; ++current) {
        const auto next = text.find(lineFeed, start);
        if (next == Text::npos)
            return {};
        start = next + 1;
    }
    auto end = text.find(lineFeed, start);
    if (end == Text::npos)
        end = text.size();
    // The end > start test keeps an empty line from looking at the unit before it.
    if (end > start && text[end - 1] == static_cast<typename Text::value_type>('\r'))
        --end;
    return text.substr(start, end - start);
}

// Cuts after maxChars characters, never inside a surrogate pair.
UnicodeString Cut(UnicodeString text, std::size_t maxChars)
{
    std::size_t units = 0;
    for (std::size_t chars = 0; units < text.size() && chars < maxChars; ++chars) {
        // A high surrogate takes the next unit with it; as the last unit it counts alone. With
        // maxChars 2, the units 0041 D83D DE00 are all kept.
        const bool pair = text[units] >= 0xD800 && text[units] <= 0xDBFF && units + 1 < text.size();
        units += pair ? 2 : 1;
    }
    text.resize(units);
    return text;
}

}  // namespace

UnicodeString FromXML(const xmlChar* text)
{
    return text ? rtl::FromUtf8(reinterpret_cast<const char*>(text)) : UnicodeString();
}

UnicodeString SourceLineExcerpt(std::string_view bytes, int line, std::size_t maxChars)
{
    if (line < 1)
        return {};
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        const auto text = DecodeUtf16(bytes.substr(2), bytes[0] == '\xFE');
        return Cut(NthLine(text, line, u'\n'), maxChars);
    }
    if (HasUtf8Bom(bytes))
        bytes.remove_prefix(3);
    // The line is cut out before decoding, but the encoding comes from all the bytes, since a
    // later line does not hold the declaration.
    const std::string raw(NthLine(std::string(bytes), line, '\n'));
    return Cut(DecodeBytes(raw, DeclaredEncoding(bytes)), maxChars);
}

// A prefix never holds a colon, so a name with a prefix matches its node name whole.
bool NameMatches(const ElementName& element, std::u16string_view name)
{
    // An element a:b answers to both "b" and "a:b". Without a prefix the second comparison would
    // only repeat the first.
    return rtl::IsUtf8Of(element.Local(), name) || (element.localStart > 0 && rtl::IsUtf8Of(element.qualified, name));
}

std::string_view NamespaceOf(const Document& document, NodeId node)
{
    if (document.Kind(node) != NodeKind::Element)
        return {};
    const ElementName& name = document.NameOf(node);
    return name.inNamespace ? std::string_view(name.uri) : std::string_view();
}

}  // namespace xmlnode::detail
