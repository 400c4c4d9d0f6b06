/*
 * Hops from one '<' to the next without building a tree, and throws at the first markup that
 * breaks a bound. Processing instructions, comments and CDATA sections are jumped over whole, so a
 * '<' inside them counts for nothing, and closing tags are stepped past unread. Opening tags carry
 * both the counting and the attribute check.
 */
#include "service/MarkupBounds.h"

#include "service/XMLRpcFault.h"
#include "service/XmlBlank.h"

#include <algorithm>
#include <array>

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
        } else if (markup.starts_with("<!")) {
            // Tested after comments and CDATA sections, since those begin with "<!" too.
            Refuse("a document type declaration");
        } else if (markup.starts_with("</")) {
            at += 2;
        } else {
            const std::string_view tag = markup.substr(1);
            const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n/>"), tag.size());
            // The count rises before the comparison, so 64 elements pass and the 65th throws.
            if (++elements > MaxElements)
                Refuse("too many elements");
            if (std::find(XMLRpcNames.begin(), XMLRpcNames.end(), tag.substr(0, nameEnd)) == XMLRpcNames.end()
                && ++unknown > MaxUnknownElements)
                Refuse("too many elements that XML-RPC does not name");
            // Blanks may precede the end of a tag, as in "<int >" or "<nil />"; any other
            // character after them starts an attribute.
            std::size_t next = nameEnd;
            while (next < tag.size() && XmlBlank(tag[next]))
                ++next;
            if (next < tag.size() && tag[next] != '/' && tag[next] != '>')
                Refuse("an element with attributes");
            // The 1 stands for the '<': for "<int>" next is 3, so at moves 4 on, to the '>'.
            at += 1 + next;
        }
    }
}

}  // namespace service
