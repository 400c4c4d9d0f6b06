/*
 * Writes a reply onto the end of the caller's string by plain appends. What `out` already holds
 * stays in front, so clearing it is up to the caller.
 */
#include "service/SerializedReply.h"

namespace service {

void AppendSerializedReply(std::string& out, const http::response<http::string_body>& reply, bool withBody)
{
    const unsigned version = reply.version();
    const unsigned status = reply.result_int();
    const auto reason = reply.reason();
    out += "HTTP/";
    // Beast holds the version as major times ten plus minor, so 11 becomes "1.1".
    out += static_cast<char>('0' + version / 10);
    out += '.';
    out += static_cast<char>('0' + version % 10);
    out += ' ';
    // Three digits are written one by one: 404 gives 404 / 100 = 4, 40 % 10 = 0 and 404 % 10 = 4.
    out += static_cast<char>('0' + status / 100);
    out += static_cast<char>('0' + status / 10 % 10);
    out += static_cast<char>('0' + status % 10);
    out += ' ';
    out.append(reason.data(), reason.size());
    out += "\r\n";
    for (const auto& field : reply) {
        const auto name = field.name_string();
        const auto value = field.value();
        out.append(name.data(), name.size());
        out += ": ";
        out.append(value.data(), value.size());
        out += "\r\n";
    }
    out += "\r\n";
    if (withBody)
        out += reply.body();
}

}  // namespace service
