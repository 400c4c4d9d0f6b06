#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"
#include "rtl/FileReader.h"
#include "xmlnode/detail/Document.h"
#include "xmlnode/detail/XMLHandles.h"

namespace xmlnode::detail {

// Parses bytes that may come from anywhere, the network included: no DTD or external entity
// is loaded, nothing is fetched, entity expansion stays within libxml2's default bounds, and
// blanks and comments are kept. url only names the document (base URI, messages).
// EDOMParseError with libxml2's reason, the line and up to 40 characters of that line.
std::unique_ptr<Document> ParseXMLSafely(std::string_view bytes, const std::string& url);
// The same parse of the file's bytes, read on as the parser consumes them: the whole file
// never stands beside the tree. A failure to read is the reader's EFOpenError; the faulty
// line of an EDOMParseError is read from the file again.
std::unique_ptr<Document> ParseXMLSafely(rtl::FileReader& file, const std::string& url);

// The same parse of the same bytes into libxml2's own tree, which the tests and the
// differential fuzz target hold the layer's tree against.
XMLDocPtr ParseLibxml2Tree(std::string_view bytes, const std::string& url);

}  // namespace xmlnode::detail
