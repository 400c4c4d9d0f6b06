#include "service/MethodCall.h"

#include <charconv>
#include <climits>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <new>
#include <utility>

#include "service/BodyEncoding.h"
#include "service/MarkupBounds.h"
#include "service/XMLRpcFault.h"

namespace service {
namespace {

// The safe options, and: no sharing of the context's dictionary with the document (so freeing a
// document takes no lock), errors reported by the result instead of printed, and the text read as
// the UTF-8 that Utf8Body made of it, whatever its declaration names.
constexpr int ParseOptions
    = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
// The kept context interns every element name it meets; past this many names, or this many bytes
// of them, a fresh one is made, so a stream of made-up names cannot grow it without bound.
constexpr std::size_t DictionaryNames = 4096;
constexpr std::size_t DictionaryBytes = 64 * 1024;

struct DocumentDeleter {
    void operator()(xmlDoc* document) const noexcept { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

[[noreturn]] void NotXMLRpc(const std::string& why)
{
    throw XMLRpcFault(FaultCode::NotXMLRpc, "not an XML-RPC methodCall: " + why);
}

bool Named(const xmlNode* node, std::string_view name)
{
    return node->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(node->name) == name;
}

bool Blank(const xmlNode* node)
{
    if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE)
        return true;
    return node->type == XML_TEXT_NODE && xmlIsBlankNode(node);
}

// The first child element with that name, or nullptr.
const xmlNode* Child(const xmlNode* parent, std::string_view name)
{
    for (const xmlNode* child = parent->children; child; child = child->next)
        if (Named(child, name))
            return child;
    return nullptr;
}

// The character data of an element that holds nothing else (comments aside). An entity reference
// is refused rather than expanded, so nested entities cannot blow the text up.
std::optional<std::string> PlainText(const xmlNode* element)
{
    std::string text;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content)
                text += reinterpret_cast<const char*>(child->content);
        } else if (child->type != XML_COMMENT_NODE && child->type != XML_PI_NODE) {
            return std::nullopt;
        }
    }
    return text;
}

// An integer's text: an optional sign and decimal digits, with XML's blanks around them as XML
// Schema reads an int; within four bytes for an int or i4, eight for an i8.
Value ReadInteger(std::string_view text, bool eightBytes)
{
    constexpr std::string_view Blanks = " \t\r\n";
    const auto first = text.find_first_not_of(Blanks);
    text = first == std::string_view::npos ? std::string_view()
                                           : text.substr(first, text.find_last_not_of(Blanks) + 1 - first);
    const bool negative = text.starts_with('-');
    const std::string_view digits = text.substr(negative || text.starts_with('+') ? 1 : 0);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        return {};
    const std::uint64_t largest = eightBytes ? INT64_MAX : INT32_MAX;
    if (magnitude > largest + (negative ? 1 : 0))
        return {};
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

Value ReadValue(const xmlNode* value)
{
    const xmlNode* typed = nullptr;
    bool otherContent = false;
    for (const xmlNode* child = value->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            otherContent = otherContent || !Blank(child);
        } else if (typed) {
            NotXMLRpc("a value holds two type elements");
        } else {
            typed = child;
        }
    }
    if (typed && otherContent)
        NotXMLRpc("a value holds more than its type element");
    if (!typed) {
        auto text = PlainText(value);
        if (!text)
            NotXMLRpc("a value holds an entity reference");
        return std::move(*text);
    }
    const bool eightBytes = Named(typed, "i8");
    const bool integer = eightBytes || Named(typed, "int") || Named(typed, "i4");
    if (!integer && !Named(typed, "string"))
        return {};
    auto text = PlainText(typed);
    if (!text)
        NotXMLRpc(integer ? "an int holds more than text" : "a string holds more than text");
    if (integer)
        return ReadInteger(*text, eightBytes);
    return std::move(*text);
}

}  // namespace

MethodCallParser::MethodCallParser() : context_(xmlNewParserCtxt())
{
    if (!context_)
        throw std::bad_alloc();
}

MethodCall MethodCallParser::Parse(std::string_view body)
{
    if (static_cast<std::size_t>(xmlDictSize(context_->dict)) > DictionaryNames
        || xmlDictGetUsage(context_->dict) > DictionaryBytes) {
        context_.reset(xmlNewParserCtxt());
        if (!context_)
            throw std::bad_alloc();
    }
    std::string decoded;
    const std::string_view text = Utf8Body(body, decoded);
    if (text.size() > INT_MAX)
        throw XMLRpcFault(FaultCode::NotWellFormed, "not well-formed XML");
    CheckMarkupBounds(text);
    // Parsed from the parser's own copy: libxml2 2.9 reads past the end of a buffer it is handed
    // in place (xmlParserInputBufferCreateStatic) on some malformed declarations.
    const Document document(
        xmlCtxtReadMemory(context_.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, ParseOptions));
    if (!document)
        throw XMLRpcFault(FaultCode::NotWellFormed, "not well-formed XML");
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root || !Named(root, "methodCall"))
        NotXMLRpc("the root element is not methodCall");

    const xmlNode* name = Child(root, "methodName");
    if (!name)
        NotXMLRpc("no methodName");
    auto methodName = PlainText(name);
    if (!methodName)
        NotXMLRpc("the methodName holds more than text");

    MethodCall call{std::move(*methodName), {}};
    if (const xmlNode* params = Child(root, "params")) {
        for (const xmlNode* param = params->children; param; param = param->next) {
            if (!Named(param, "param"))
                continue;
            const xmlNode* value = Child(param, "value");
            if (!value)
                NotXMLRpc("a param without a value");
            call.params.push_back(ReadValue(value));
        }
    }
    return call;
}

}  // namespace service
