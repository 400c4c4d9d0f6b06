/*
 * Builds a complete text reply, ready to be sent.
 */
#include "service/PlainReply.h"

#include <boost/beast/http/field.hpp>

namespace service {

http::response<http::string_body> PlainReply(http::status status, unsigned version, std::string_view text)
{
    http::response<http::string_body> reply{status, version};
    reply.set(http::field::content_type, "text/plain; charset=utf-8");
    reply.body() = text;
    reply.keep_alive(false);
    // Sets Content-Length from the body, so it must follow the assignment of the body.
    reply.prepare_payload();
    return reply;
}

}  // namespace service
