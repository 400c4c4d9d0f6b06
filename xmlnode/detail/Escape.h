#pragma once

#include <string>
#include <string_view>

#include "xmlnode/detail/Document.h"

// The escapes libxml2's writer makes, so that the layer's writer gives the same bytes.
namespace xmlnode::detail {

// A text node's content: '<', '>', '&' and CR as references.
void AppendEscapedText(std::string& out, std::string_view text);
// A piece of text in an attribute value: also '"', LF and tab.
void AppendEscapedAttributeText(std::string& out, std::string_view text);
// A namespace URI or an identifier, in double quotes, or in single quotes when it holds a
// double one; with both, in double quotes with the double ones as "&quot;".
void AppendQuoted(std::string& out, std::string_view text);

// " prefix:name=\"value\"": the value's text escaped, its entity references as they stand.
void AppendAttribute(std::string& out, const Attribute& attribute);

}  // namespace xmlnode::detail
