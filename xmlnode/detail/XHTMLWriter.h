#pragma once

#include <string>

#include "xmlnode/detail/Document.h"

namespace xmlnode::detail {

// Whether libxml2's writer writes the document by the rules of XHTML 1.0's appendix C (empty
// elements as "<br />", "lang" beside "xml:lang" and more), as it does whenever the document
// type names XHTML 1.0.
bool IsXHTML(const Document& document);

// What libxml2's writer makes of an XHTML document, written by libxml2 itself from a copy of
// the tree in libxml2's nodes: the content after the declaration in the encoding named, with
// the declaration too when withDeclaration.
std::string XHTMLBytes(const Document& document, const char* encoding, bool withDeclaration);

}  // namespace xmlnode::detail
