#pragma once

#include <cstdint>
#include <libxml/parser.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace service {

// A param's value as far as the lookup reads one: the text of a string (typed or untyped), the
// number of an int or i4 (an XML-RPC four-byte integer) or of an i8 (the common extension's
// eight-byte one), or nothing for any other type and for an integer whose text is not such a number.
using Value = std::variant<std::monostate, std::string, std::int64_t>;

struct MethodCall {
    std::string methodName;
    std::vector<Value> params;
};

// Reads XML-RPC methodCall documents with the client's safe options: no network, no entity
// substitution, no DTD loading, defaulting or validation, no XInclude, the size limits kept.
// One parser context is kept across calls, since creating and freeing one takes libxml2's
// process-wide dictionary lock; so an instance must not be shared between threads.
class MethodCallParser {
public:
    MethodCallParser();

    // Throws XMLRpcFault: UnsupportedEncoding or NotWellFormed for a body that Utf8Body refuses,
    // NotWellFormed for one that is not well-formed XML, NotXMLRpc for a document that is not a
    // methodCall (markup beyond the bounds of CheckMarkupBounds, another root, no methodName, a
    // param without a value, an entity reference where a text is expected).
    MethodCall Parse(std::string_view body);

private:
    struct ContextDeleter {
        void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
    };
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context_;
};

}  // namespace service
