/*
 * Turns an HTTP request into an address reply, from a cache where it can. The call operator
 * settles path and method first, then hands the body to Answer, which tries the plain form before
 * the XML-RPC parser. Both forms end in Addresses, which looks the code up in the table and keeps
 * the finished reply text in replies_. Faults thrown while parsing or checking a call are logged
 * and become fault replies, still under HTTP status 200.
 */
#include "service/LookupService.h"

#include <algorithm>
#include <boost/beast/http/field.hpp>
#include <memory>

#include "service/MethodCall.h"
#include "service/PlainCall.h"
#include "service/PlainReply.h"
#include "service/Postcode.h"
#include "service/RequestTarget.h"
#include "service/XMLRpcFault.h"
#include "service/XMLRpcReply.h"

namespace service {
namespace {

constexpr std::int64_t LargestCode = 9'999'999;

// The code as a string of seven digits, or as a number that such a string can write: callers that
// send every numeric-looking string as an int lose the leading zeros, so 600000 is 0600000.
std::uint32_t RequestedCode(const MethodCall& call)
{
    if (call.methodName != MethodName)
        throw XMLRpcFault(FaultCode::UnknownMethod, "unknown method: " + call.methodName);
    // A number out of range, such as -1 or 10000000, a value of another type, or a wrong count of
    // parameters falls through to the last throw; a string that is no code gets its own message.
    if (call.params.size() == 1) {
        const Value& param = call.params.front();
        if (const auto* number = std::get_if<std::int64_t>(&param); number && *number >= 0 && *number <= LargestCode)
            return static_cast<std::uint32_t>(*number);
        if (const auto* text = std::get_if<std::string>(&param)) {
            const auto code = ParsePostcode(*text);
            if (!code)
                throw XMLRpcFault(FaultCode::WrongParameters, "not a postal code of seven digits: " + *text);
            return *code;
        }
    }
    throw XMLRpcFault(FaultCode::WrongParameters, "fetchAddressByPostcode takes one string, the postal code");
}

Incident IncidentOf(FaultCode code)
{
    switch (code) {
    case FaultCode::NotWellFormed:
    case FaultCode::UnsupportedEncoding:
        return Incident::NotWellFormed;
    case FaultCode::NotXMLRpc:
        return Incident::NotXMLRpc;
    case FaultCode::UnknownMethod:
        return Incident::UnknownMethod;
    case FaultCode::ApplicationError:
        return Incident::HandlerFailure;
    case FaultCode::WrongParameters:
        break;
    }
    return Incident::WrongParameters;
}

}  // namespace

std::string LookupService::Answer(std::string_view body)
{
    // A body in the plain form never reaches the XML parser, and its reply comes from the same
    // cache entry as an XML-RPC call for that code.
    if (const auto code = PlainLookupCode(body))
        return Addresses(*code);
    try {
        return Addresses(RequestedCode(parser_.Parse(body)));
    } catch (const XMLRpcFault& fault) {
        log_.Report(IncidentOf(fault.Code()), fault.what());
        return WriteFault(fault.Code(), fault.what());
    }
}

// The reference points into replies_, and a later call may clear that cache, so a caller must copy
// the text before asking again, as Answer does by returning a string.
const std::string& LookupService::Addresses(std::uint32_t code)
{
    if (const auto known = replies_.find(code); known != replies_.end())
        return known->second;
    // A full cache is emptied whole rather than entry by entry, which bounds its size without
    // tracking use; later lookups fill it again.
    if (replies_.size() >= MaxCachedReplies)
        replies_.clear();
    const auto addresses = table_.Find(code);
    // An empty result passes this test too, so it is written and cached as an ordinary reply, not
    // as a fault.
    if (std::ranges::all_of(addresses, HoldsXMLText))
        return replies_.emplace(code, WriteAddresses(addresses)).first->second;
    std::string digits = std::to_string(code);
    // Restores the leading zeros: 600000 has six digits, so one zero makes it 0600000. The min
    // keeps the unsigned subtraction from wrapping if there were more than seven.
    digits.insert(0, 7 - std::min<std::size_t>(digits.size(), 7), '0');
    const std::string fault = "the postal-code table holds a text that is not UTF-8 XML for " + digits;
    log_.Report(Incident::HandlerFailure, fault);
    // The fault is cached like a good reply, so repeated requests for this code do not log it
    // again until the cache is emptied.
    return replies_.emplace(code, WriteFault(FaultCode::ApplicationError, fault)).first->second;
}

http::response<http::string_body> LookupService::operator()(const http::request<http::string_body>& request)
{
    // A target that cannot be read closes the connection; a wrong path or method was read whole,
    // so its refusal keeps the connection as the client asked.
    const std::string_view target(request.target().data(), request.target().size());
    const auto path = RequestPath(target);
    if (!path) {
        log_.Report(Incident::BadRequest, target);
        return PlainReply(http::status::bad_request, request.version(), "Bad Request\n");
    }
    if (*path != EndpointPath) {
        log_.Report(Incident::NotFound, target);
        auto reply = PlainReply(http::status::not_found, request.version(), "Not Found\n");
        reply.keep_alive(request.keep_alive());
        return reply;
    }
    if (request.method() != http::verb::post) {
        log_.Report(
            Incident::WrongMethod, std::string_view(request.method_string().data(), request.method_string().size()));
        auto reply = PlainReply(http::status::method_not_allowed, request.version(), "Method Not Allowed\n");
        reply.set(http::field::allow, "POST");
        reply.keep_alive(request.keep_alive());
        return reply;
    }
    http::response<http::string_body> reply{http::status::ok, request.version()};
    reply.set(http::field::content_type, "text/xml; charset=utf-8");
    reply.body() = Answer(request.body());
    reply.keep_alive(request.keep_alive());
    // Comes after the body is set, since it derives Content-Length from it.
    reply.prepare_payload();
    return reply;
}

RequestHandler LookupHandler(const PostcodeTable& table, EventLog& log)
{
    // Copies of the lambda share one LookupService, and so one parser and one cache. Nothing here
    // locks them, so calls through those copies must not overlap.
    return {[lookup = std::make_shared<LookupService>(table, log)](
                const http::request<http::string_body>& request) { return (*lookup)(request); },
        LookupService::MaxBodySize};
}

}  // namespace service
