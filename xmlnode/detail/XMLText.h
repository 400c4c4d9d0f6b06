#pragma once

#include <libxml/tree.h>
#include <string>
#include <string_view>

#include "rtl/AsciiText.h"
#include "rtl/UnicodeString.h"
#include "xmlnode/detail/Document.h"

namespace xmlnode::detail {

// libxml2 keeps text as UTF-8; the layer hands out UTF-16.
UnicodeString FromXML(const xmlChar* text);
inline const xmlChar* AsXML(const std::string& utf8) { return reinterpret_cast<const xmlChar*>(utf8.c_str()); }

inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Line `line` (from 1) of a document's raw bytes, decoded and cut to maxChars characters;
// empty when the line does not exist. Honours a byte-order mark or the declared encoding.
UnicodeString SourceLineExcerpt(std::string_view bytes, int line, std::size_t maxChars);

// Element names as the node services compare them, letter case counting: the node name
// (with prefix) or the local name. Compared with the tree's UTF-8 as it stands, unconverted.
bool NameMatches(const ElementName& element, std::u16string_view name);
// The node's namespace URI in UTF-8, "" when it is no element or has none.
std::string_view NamespaceOf(const Document& document, NodeId node);
// Namespace URIs compare ignoring ASCII letter case.
inline bool SameNamespace(std::string_view left, std::string_view right)
{
    return rtl::EqualsIgnoringCase(left, right);
}

}  // namespace xmlnode::detail
