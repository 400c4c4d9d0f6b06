/*
 * Talks to the service as a client: it sends raw bytes over a loopback socket, reads HTTP replies
 * and turns XML-RPC documents into plain values that tests can compare. ClientRequest and
 * LookupCall build text for Send; the body of what Read returns goes to ReadArrayOfStructs or
 * ReadFault, which parse it and walk down from the root by Path. Read and ClosedByServer start an
 * asynchronous read and leave it to AwaitRead to run context_, so that bound_ can end it. Reads on
 * one connection share buffer_, which keeps bytes received past the reply just read.
 */
#include "tests/service/ServiceClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

struct DocumentDeleter {
    void operator()(xmlDoc* document) const noexcept { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

// Yields null for text that is not well-formed, without printing why. Blank nodes are dropped
// because ReadStruct makes a Member of each child of a struct, whatever its kind.
Document Parse(std::string_view xml)
{
    return Document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

const xmlNode* Child(const xmlNode* parent, std::string_view name)
{
    if (!parent)
        return nullptr;
    for (const xmlNode* child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(child->name) == name)
            return child;
    return nullptr;
}

// The element reached from a methodResponse root through the named children, or nullptr.
const xmlNode* Path(const xmlNode* node, std::initializer_list<std::string_view> names)
{
    if (!node || reinterpret_cast<const char*>(node->name) != std::string_view("methodResponse"))
        return nullptr;
    // A missing step makes node null, and Child passes null on, so the loop needs no check of its
    // own.
    for (const auto name : names)
        node = Child(node, name);
    return node;
}

std::string Text(const xmlNode* node)
{
    // libxml2 hands over a copy that the caller must release with xmlFree. A null node has no
    // content and gives an empty string.
    std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node), xmlFree);
    return text ? reinterpret_cast<const char*>(text.get()) : "";
}

Struct ReadStruct(const xmlNode* structure)
{
    Struct members;
    for (const xmlNode* member = structure->children; member; member = member->next) {
        const xmlNode* value = Child(member, "value");
        // The type is the name of the element inside value. A value with bare text and no such
        // element gets an empty type and an empty text.
        const xmlNode* typed = value ? xmlFirstElementChild(const_cast<xmlNode*>(value)) : nullptr;
        members.push_back({Text(Child(member, "name")), typed ? reinterpret_cast<const char*>(typed->name) : "",
            typed ? Text(typed) : ""});
    }
    return members;
}

}  // namespace

ServiceConnection::ServiceConnection(unsigned short port, std::optional<std::chrono::milliseconds> bound)
    : socket_(context_),
      bound_(bound)
{
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
}

void ServiceConnection::Send(std::string_view bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

void ServiceConnection::AwaitRead()
{
    // A context that has run out of work stays stopped, and without a restart the next run would
    // return at once.
    context_.restart();
    if (!bound_)
        return static_cast<void>(context_.run());
    context_.run_for(*bound_);
    if (context_.stopped())
        return;
    // The handlers write to locals of the calling method, so the cancelled read must still
    // complete before this returns; the second run delivers its error.
    socket_.cancel();
    context_.run();
}

http::response<http::string_body> ServiceConnection::Read()
{
    http::response_parser<http::string_body> parser;
    // A body above 16 MiB ends the read with an error.
    parser.body_limit(16 * 1024 * 1024);
    boost::system::error_code error;
    http::async_read(socket_, buffer_, parser, [&error](boost::system::error_code read, std::size_t) { error = read; });
    AwaitRead();
    if (error)
        throw boost::system::system_error(error);
    return parser.release();
}

http::response<http::string_body> ServiceConnection::ReadHeadReply()
{
    http::response_parser<http::string_body> parser;
    // Without skip the parser would wait for the body that Content-Length declares and that never
    // follows a HEAD request.
    parser.skip(true);
    http::read(socket_, buffer_, parser);
    return parser.release();
}

bool ServiceConnection::ClosedByServer()
{
    char byte;
    boost::system::error_code error;
    std::size_t read = 0;
    socket_.async_read_some(boost::asio::buffer(&byte, 1), [&](boost::system::error_code result, std::size_t count) {
        error = result;
        read = count;
    });
    AwaitRead();
    // Bytes left over from an earlier read count as data, so they make the answer false, as do a
    // reset and a passed bound. A byte read here is not put back into buffer_.
    return buffer_.size() + read == 0 && error == boost::asio::error::eof;
}

std::string ClientRequest(std::string_view body)
{
    return "POST /service/xmlrpc/ HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Length: "
        + std::to_string(body.size())
        + "\r\n"
          "Host: localhost\r\n"
          "Accept: text/html, */*\r\n"
          "Accept-Encoding: identity\r\n"
          "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
          "\r\n"
        + std::string(body);
}

std::string LookupCall(std::string_view postcode)
{
    std::string escaped;
    // Escaping goes character by character, so text that already looks escaped reaches the service
    // as it was given.
    for (const char c : postcode) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else
            escaped += c;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodCall><methodName>fetchAddressByPostcode</methodName>"
           "<params><param><value><string>"
        + escaped + "</string></value></param></params></methodCall>\n";
}

std::optional<std::vector<Struct>> ReadArrayOfStructs(std::string_view reply)
{
    const Document document = Parse(reply);
    if (!document)
        return std::nullopt;
    const xmlNode* data = Path(xmlDocGetRootElement(document.get()), {"params", "param", "value", "array", "data"});
    if (!data)
        return std::nullopt;
    std::vector<Struct> structs;
    // Entries without a struct are skipped, so an array of other values gives an empty vector and
    // not nullopt.
    for (const xmlNode* value = data->children; value; value = value->next)
        if (const xmlNode* structure = Child(value, "struct"))
            structs.push_back(ReadStruct(structure));
    return structs;
}

std::optional<Struct> ReadFault(std::string_view reply)
{
    const Document document = Parse(reply);
    if (!document)
        return std::nullopt;
    const xmlNode* structure = Path(xmlDocGetRootElement(document.get()), {"fault", "value", "struct"});
    if (!structure)
        return std::nullopt;
    return ReadStruct(structure);
}
