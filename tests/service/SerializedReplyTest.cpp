/*
 * Holds service::AppendSerializedReply to the bytes that Beast's own serializer writes, so the two
 * can be compared without spelling out a reply. Replies gives the cases, some built by Reply and
 * some by service::PlainReply, and both parameterized tests run over them, once with the body and
 * once for the head alone.
 */
#include "service/SerializedReply.h"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/write.hpp>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "service/PlainReply.h"
#include "tests/support/NamedRow.h"

namespace {

namespace http = boost::beast::http;
using test_support::PrintTo;

// The version is set on construction because keep_alive depends on it: HTTP/1.0 needs a Connection
// field to stay open, HTTP/1.1 needs one to close. The body must be in place before
// prepare_payload, which takes Content-Length from it in bytes; the three Japanese characters
// count as nine.
http::response<http::string_body> Reply(http::status status, unsigned version, bool keepAlive)
{
    http::response<http::string_body> reply{status, version};
    reply.set(http::field::content_type, "text/xml; charset=utf-8");
    reply.body() = "<?xml version=\"1.0\"?>\n<methodResponse>東京都</methodResponse>\n";
    reply.keep_alive(keepAlive);
    reply.prepare_payload();
    return reply;
}

struct ReplyCase {
    const char* name;
    http::response<http::string_body> reply;
};

class SerializedReplyTest : public testing::TestWithParam<ReplyCase> {};

// What Beast's own serializer writes for the same reply.
std::string SerializedByBeast(const http::response<http::string_body>& reply)
{
    std::ostringstream written;
    written << reply;
    return written.str();
}

TEST_P(SerializedReplyTest, WritesWhatTheSerializerWrites)
{
    // The text already in the string must survive, which shows that the reply is appended and does
    // not replace it.
    std::string out = "kept ";
    service::AppendSerializedReply(out, GetParam().reply, true);
    EXPECT_EQ(out, "kept " + SerializedByBeast(GetParam().reply));
}

TEST_P(SerializedReplyTest, WritesTheHeadAloneWithoutTheBody)
{
    std::string out;
    service::AppendSerializedReply(out, GetParam().reply, false);
    const std::string whole = SerializedByBeast(GetParam().reply);
    // Cutting the body's bytes off the end leaves the fields and the blank line after them, with
    // Content-Length still giving the body's full size.
    EXPECT_EQ(out, whole.substr(0, whole.size() - GetParam().reply.body().size()));
}

std::vector<ReplyCase> Replies()
{
    auto notAllowed = service::PlainReply(http::status::method_not_allowed, 11, "Method Not Allowed\n");
    notAllowed.set(http::field::allow, "POST");
    return {
        {"Http10KeptAlive", Reply(http::status::ok, 10, true)},
        {"Http10Closing", Reply(http::status::ok, 10, false)},
        {"Http11KeptAlive", Reply(http::status::ok, 11, true)},
        {"Http11Closing", Reply(http::status::ok, 11, false)},
        {"NotFound", service::PlainReply(http::status::not_found, 10, "Not Found\n")},
        {"MethodNotAllowed", notAllowed},
        {"VersionNotSupported",
            service::PlainReply(http::status::http_version_not_supported, 11, "HTTP Version Not Supported\n")},
    };
}

INSTANTIATE_TEST_SUITE_P(Replies, SerializedReplyTest, testing::ValuesIn(Replies()), test_support::RowName);

}  // namespace
