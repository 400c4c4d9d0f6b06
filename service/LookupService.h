#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "service/EventLog.h"
#include "service/MethodCall.h"
#include "service/PostcodeTable.h"
#include "service/RequestHandler.h"

namespace service {

namespace http = boost::beast::http;

constexpr std::string_view EndpointPath = "/service/xmlrpc/";
constexpr std::string_view MethodName = "fetchAddressByPostcode";

// Answers XML-RPC calls of fetchAddressByPostcode from a table that it does not own. It keeps a
// request parser, so each thread needs an instance of its own; the table and the log are shared.
class LookupService {
public:
    // A call of the lookup takes a few hundred bytes; a larger body costs reading and parsing
    // several times what a call does, so it is refused from its declared length.
    static constexpr std::size_t MaxBodySize = 4 * 1024;

    // The replies of this many codes are kept, a few megabytes; past them, the kept ones are let go.
    static constexpr std::size_t MaxCachedReplies = 4096;

    LookupService(const PostcodeTable& table, EventLog& log) : table_(table), log_(log) {}

    // The methodResponse for a request body: the addresses of the code, or a fault for a body that
    // is not a well-formed methodCall in an encoding it reads, another method, or a parameter list
    // other than one string holding a postal code or one integer from 0 to 9999999; and
    // ApplicationError for a code whose texts in the table are not XML's (HoldsXMLText), so that
    // every reply is well-formed UTF-8 whatever the table holds.
    std::string Answer(std::string_view body);

    // 400 (closing) for a malformed absolute-form target, 404 for any target but the endpoint path (alone, or in the
    // absolute form "http://host/path"), 405 for a verb other than POST there, otherwise 200 with the methodResponse
    // as text/xml. Else the reply keeps the request's HTTP version and keep-alive choice.
    http::response<http::string_body> operator()(const http::request<http::string_body>& request);

private:
    // The methodResponse of a code's addresses, written once and kept: the table does not change.
    const std::string& Addresses(std::uint32_t code);

    const PostcodeTable& table_;
    EventLog& log_;
    MethodCallParser parser_;
    std::unordered_map<std::uint32_t, std::string> replies_;
};

// The handler of one event loop: a LookupService of its own over the shared table and log, and
// its MaxBodySize.
RequestHandler LookupHandler(const PostcodeTable& table, EventLog& log);

}  // namespace service
