#pragma once

#include <string_view>

namespace service {

// Refuses a body that is not UTF-8: bytes that are not UTF-8 (which is how UTF-16, UTF-32 and
// EBCDIC bodies, with or without a byte order mark, look), or an XML declaration that names
// an encoding other than UTF-8 or its subset US-ASCII. The parser would decode such a body, so
// markup could hide from any check on its bytes; in UTF-8 every '<' is a byte of its own.
// XML-RPC bodies are UTF-8 in practice, as the service's own replies are. Throws XMLRpcFault
// UnsupportedEncoding; or NotWellFormed for a NUL in UTF-8 text, a character no XML document holds.
void CheckUtf8(std::string_view body);

}  // namespace service
