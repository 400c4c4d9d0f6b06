#include "service/MarkupBounds.h"

#include <algorithm>
#include <array>

#include "service/XMLBlank.h"
#include "service/XMLRpcFault.h"

namespace service {
namespace {

constexpr std::array<std::string_view, 19> XMLRpcNames = {
    "methodCall",
    "methodName",
    "params",
    "param",
    "value",
    "string",
    "int",
    "i4",
    "i8",
    "boolean",
    "double",
    "dateTime.iso8601",
    "base64",
    "struct",
    "member",
    "name",
    "array",
    "data",
    "nil",
};

[[noreturn]] void Refuse(const char* why)
{
    throw XMLRpcFault(FaultCode::NotXMLRpc, std::string("not an XML-RPC methodCall: ") + why);
}

// Where the markup that opens at `at` with `open` ends, just after `close`; the end of the
// body when it is not closed.
std::size_t After(std::string_view body, std::size_t at, std::string_view open, std::string_view close)
{
    // The search starts behind the opener so that the two cannot share characters: in "<!-->" the
    // closer would otherwise overlap the opener.
    const auto end = body.find(close, at + open.size());
    return end == std::string_view::npos ? body.size() : end + close.size();
}

// Just after the quoted literal that opens at `at`; the end of the body when it is not closed.
std::size_t AfterLiteral(std::string_view body, std::size_t at)
{
    return After(body, at, body.substr(at, 1), body.substr(at, 1));
}

// Just after the markup declaration at `at` that ends at the first '>' outside its literals.
std::size_t AfterDeclaration(std::string_view body, std::size_t at)
{
    while (at < body.size() && body[at] != '>')
        at = body[at] == '"' || body[at] == '\'' ? AfterLiteral(body, at) : at + 1;
    return std::min(at + 1, body.size());
}

// Just after the internal subset that opens at `at`, past its ']'. It may hold what changes no
// element of the document: element and notation declarations, comments and processing
// instructions. Entity declarations, attribute-list declarations (whose defaults would add
// attributes the bytes do not show) and parameter-entity references are refused, and so is any
// markup it cannot tell, so that this pass and the parser always agree on where the subset ends.
std::size_t AfterInternalSubset(std::string_view body, std::size_t at)
{
    for (++at; at < body.size();) {
        const std::string_view rest = body.substr(at);
        if (IsXMLBlank(rest.front()))
            ++at;
        else if (rest.front() == ']')
            return at + 1;
        else if (rest.starts_with("<!--"))
            at = After(body, at, "<!--", "-->");
        else if (rest.starts_with("<?"))
            at = After(body, at, "<?", "?>");
        else if (rest.starts_with("<!ELEMENT") || rest.starts_with("<!NOTATION"))
            at = AfterDeclaration(body, at);
        else if (rest.starts_with("<!ENTITY"))
            Refuse("an entity declaration");
        else if (rest.starts_with("<!ATTLIST"))
            Refuse("an attribute-list declaration");
        else if (rest.front() == '%')
            Refuse("a parameter entity reference");
        else
            Refuse("a document type declaration");
    }
    return at;
}

// Just after the document type declaration at `at`: its name, an external identifier (whose
// subset the parser never loads), an internal subset.
std::size_t AfterDocumentType(std::string_view body, std::size_t at)
{
    while (at < body.size() && body[at] != '>') {
        if (body[at] == '"' || body[at] == '\'')
            at = AfterLiteral(body, at);
        else if (body[at] == '[')
            at = AfterInternalSubset(body, at);
        else
            ++at;
    }
    return std::min(at + 1, body.size());
}

}  // namespace

void CheckMarkupBounds(std::string_view body)
{
    std::size_t elements = 0;
    std::size_t unknown = 0;
    for (std::size_t at = body.find('<'); at != std::string_view::npos; at = body.find('<', at)) {
        const std::string_view markup = body.substr(at);
        if (markup.starts_with("<?")) {
            at = After(body, at, "<?", "?>");
        } else if (markup.starts_with("<!--")) {
            at = After(body, at, "<!--", "-->");
        } else if (markup.starts_with("<![CDATA[")) {
            at = After(body, at, "<![CDATA[", "]]>");
        } else if (markup.starts_with("<!DOCTYPE")) {
            at = AfterDocumentType(body, at + 9);
        } else if (markup.starts_with("<!")) {
            Refuse("a document type declaration");
        } else if (markup.starts_with("</")) {
            at += 2;
        } else {
            const std::string_view tag = markup.substr(1);
            const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n/>"), tag.size());
            if (++elements > MaxElements)
                Refuse("too many elements");
            if (std::find(XMLRpcNames.begin(), XMLRpcNames.end(), tag.substr(0, nameEnd)) == XMLRpcNames.end()
                && ++unknown > MaxUnknownElements)
                Refuse("too many elements that XML-RPC does not name");
            std::size_t next = nameEnd;
            while (next < tag.size() && IsXMLBlank(tag[next]))
                ++next;
            if (next < tag.size() && tag[next] != '/' && tag[next] != '>')
                Refuse("an element with attributes");
            at += 1 + next;
        }
    }
}

}  // namespace service
