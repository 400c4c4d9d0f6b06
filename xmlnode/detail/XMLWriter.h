#pragma once

#include <string>

#include "rtl/UnicodeString.h"
#include "xmlnode/detail/Document.h"

namespace xmlnode::detail {

// The bytes SaveToFile writes: the document in the encoding it declares (UTF-8 when it
// declares none), led by a UTF-8 byte-order mark when utf8Bom and the output is UTF-8. The
// same bytes libxml2's writer made of the same document, unindented.
std::string DocumentBytes(const Document& document, bool utf8Bom);

// XML(): the declaration as the document has it, then the content unchanged and not
// indented, as UTF-16 with every line ending CR LF.
UnicodeString DocumentText(const Document& document);

}  // namespace xmlnode::detail
