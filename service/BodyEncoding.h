#pragma once

#include <string>
#include <string_view>

namespace service {

// The body as UTF-8 text, its encoding found as XML 1.0 finds an entity's (4.3.3, appendix F): a
// byte order mark of UTF-8 or UTF-16, else the XML declaration's encoding, else UTF-8. It takes
// UTF-8, UTF-16 with its byte order mark (every XML processor must), and 8-bit text declared as
// US-ASCII or ISO-8859-1, each under the names the IANA registry gives it and the short names
// libxml2 and the C library's converter also read as it ("UTF8", "UTF16", "ASCII"). Returns
// `body` itself when it is UTF-8 already, else `decoded`, which then holds the body converted.
// The parser must read what is returned as UTF-8 whatever its declaration says: a body it decoded
// itself could hide markup from any check on its bytes, while in UTF-8 every '<' is a byte of its
// own. Throws XMLRpcFault UnsupportedEncoding for a body in another encoding (UCS-4, EBCDIC,
// UTF-16 without a byte order mark, a declaration naming another encoding); NotWellFormed for bytes
// that are not text of the encoding they are read in, a NUL (a character no XML document holds),
// or a declaration that names another encoding than the byte order mark.
std::string_view Utf8Body(std::string_view body, std::string& decoded);

}  // namespace service
