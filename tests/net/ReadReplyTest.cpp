#include "net/detail/ReadReply.h"

#include <gtest/gtest.h>
#include <ostream>

#include "net/HttpError.h"
#include "tests/net/ReplyInPieces.h"
#include "tests/net/ScriptedReplies.h"
#include "tests/support/MadeOnUse.h"
#include "tests/support/NamedRow.h"

// What a reply's bytes make of a send, read from memory: whether it succeeds, and what the
// response buffer gets. Every row is read in pieces of several sizes, since how the bytes
// arrive must change nothing.
namespace {

using namespace std::string_literals;

const net::Endpoint Service{"lookup.example", 80, false, "/service/xmlrpc/"};

struct Read {
    bool succeeded;
    std::string response;
};

// Reads bytes as one reply, handed over piece bytes at a time, into a response buffer that held "held|".
Read ReadFrom(std::string_view bytes, std::size_t piece, net::CookieJar& cookies,
    std::size_t maxBodySize = net::detail::MaxBodySize)
{
    net::detail::ReplyBytes reader(ReplyInPieces(bytes, piece));
    TMemoryStream response;
    response.Write("held|");
    bool succeeded = false;
    try {
        succeeded = net::detail::ReadReply(reader, response, &cookies, Service, maxBodySize).status.success;
    } catch (const EHttpError&) {
    }
    return {succeeded, std::string(response.Bytes())};
}

std::string Continues(int count)
{
    std::string heads;
    for (int i = 0; i < count; ++i)
        heads += "HTTP/1.1 100 Continue\r\n\r\n";
    return heads;
}

// A 200 reply with body "ok" whose head, its empty line included, is exactly size bytes.
std::string HeadOfSize(std::size_t size)
{
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
    return start + std::string(size - start.size() - 4, 'p') + "\r\n\r\nok";
}

std::string WithLength(std::string_view value)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::string(value) + "\r\n\r\nokxx";
}

std::string Chunked(std::string_view body)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(body);
}

struct ReplyBytesCase {
    const char* name;
    test_support::MadeOnUse<std::string> bytes;
    bool succeeds;
    test_support::MadeOnUse<std::string> body;  // what the response buffer gets after what it held
};

using test_support::PrintTo;

class ReplyBytes : public testing::TestWithParam<ReplyBytesCase> {};

TEST_P(ReplyBytes, DecideTheOutcomeAndWhatTheResponseGets)
{
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
        net::CookieJar cookies;
        const Read read = ReadFrom(*GetParam().bytes, piece, cookies);
        EXPECT_EQ(read.succeeded, GetParam().succeeds) << "pieces of " << piece;
        EXPECT_TRUE(read.response == "held|" + *GetParam().body)
            << "pieces of " << piece << ": " << read.response.size() << " bytes";
    }
}

const std::string XML(replies::XML);
const std::string Compressed("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01\x00", 12);
// More than a buffer of 8 MiB would hold.
std::string Large() { return std::string(9 << 20, 'x'); }

INSTANTIATE_TEST_SUITE_P(Table, ReplyBytes,
    testing::Values(
        // The named replies, one per way a server can answer, are classified here alone: the
        // loopback table (IdHTTPTest) keeps what needs a socket, the window's (SendTest) what
        // the window makes of each outcome.
        ReplyBytesCase{"OkXML", replies::Ok(replies::XML).bytes, true, XML},
        ReplyBytesCase{"ChunkedWithTrailer", replies::OkChunkedWithTrailer().bytes, true, "<a>chunked</a>"},
        ReplyBytesCase{"NoLengthUntilClose", replies::OkUntilClose().bytes, true, "<a>until the end</a>\r\n"},
        ReplyBytesCase{"ZeroLength", replies::OkZeroLength().bytes, true, ""},
        ReplyBytesCase{"ContinueThenOk", replies::ContinueThenOk().bytes, true, XML},
        ReplyBytesCase{"NoContent", replies::NoContent().bytes, true, ""},
        ReplyBytesCase{"CreatedWithLocation", replies::CreatedWithLocation().bytes, true, XML},
        ReplyBytesCase{"OkWithLocation", replies::OkWithLocation().bytes, false, ""},
        ReplyBytesCase{"Found", replies::Found().bytes, false, ""},
        ReplyBytesCase{"NotModified", replies::NotModified().bytes, false, ""},
        ReplyBytesCase{"Unauthorized", replies::Unauthorized().bytes, false, ""},
        ReplyBytesCase{"ServerErrorXML", replies::ServerErrorXML().bytes, false, ""},
        ReplyBytesCase{"GarbageStatusLine", replies::GarbageStatusLine().bytes, false, ""},
        ReplyBytesCase{"NothingBeforeTheClose", "", false, ""},
        ReplyBytesCase{"EndlessContinue", replies::EndlessContinue().bytes, false, ""},
        ReplyBytesCase{"HugeHeader", [] { return replies::HugeHeader().bytes; }, false, ""},
        // The body goes to the response as it came: no coding is undone, no size below the bound refused.
        ReplyBytesCase{
            "CompressedBodyKeptAsSent", replies::Ok(Compressed, "Content-Encoding: gzip\r\n").bytes, true, Compressed},
        ReplyBytesCase{"LargeBody", [] { return replies::Ok(Large()).bytes; }, true, Large},
        // The status line: a version, then three digits; what follows them is not needed.
        ReplyBytesCase{"StatusWithoutReason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", true, "ok"},
        ReplyBytesCase{
            "StatusWithAnyReason", "HTTP/1.0 299 \xff\x01 odd\tone\r\nContent-Length: 2\r\n\r\nok", true, "ok"},
        ReplyBytesCase{"CodeOfFourDigits", "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", false, ""},
        ReplyBytesCase{"CodeOfTwoDigits", "HTTP/1.1 20 OK\r\nContent-Length: 2\r\n\r\nok", false, ""},
        // U+0663, an Arabic-Indic digit, in UTF-8: only ASCII digits make a code, whatever the locale.
        ReplyBytesCase{"CodeWithANonAsciiDigit", "HTTP/1.1 2\xD9\xA3 OK\r\nContent-Length: 2\r\n\r\nok", false, ""},
        ReplyBytesCase{"CodeRunIntoTheReason", "HTTP/1.1 200OK\r\nContent-Length: 2\r\n\r\nok", false, ""},
        ReplyBytesCase{"NoVersion", "200 OK\r\nContent-Length: 2\r\n\r\nok", false, ""},
        ReplyBytesCase{
            "InterimOtherThanContinue", "HTTP/1.1 103 Early Hints\r\n\r\n" + replies::Ok("ok").bytes, false, ""},
        ReplyBytesCase{"SixteenContinuesPassedOver", Continues(16) + replies::Ok("ok").bytes, true, "ok"},
        ReplyBytesCase{"SeventeenContinues", Continues(17) + replies::Ok("ok").bytes, false, ""},
        ReplyBytesCase{"LinesEndingInLineFeedAlone", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", true, "ok"},
        // Header lines: name, colon, value; names in any case, values without their blanks.
        ReplyBytesCase{"NamesInAnyCase", "HTTP/1.1 200 OK\r\ncontent-LENGTH: 2\r\n\r\nokxx", true, "ok"},
        ReplyBytesCase{"BlanksAroundTheValue", "HTTP/1.1 200 OK\r\nContent-Length: \t 2 \t\r\n\r\nokxx", true, "ok"},
        ReplyBytesCase{"LineWithoutColon", "HTTP/1.1 200 OK\r\nContent-Length 2\r\n\r\nok", false, ""},
        ReplyBytesCase{"BlankBeforeTheColon", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok", false, ""},
        ReplyBytesCase{"NulInAValue", "HTTP/1.1 200 OK\r\nX-A: a\0b\r\nContent-Length: 2\r\n\r\nok"s, false, ""},
        ReplyBytesCase{"FoldedValue",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip,\r\n chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", true, "ok"},
        ReplyBytesCase{
            "FoldWithoutALineBefore", "HTTP/1.1 200 OK\r\n X-A: a\r\nContent-Length: 2\r\n\r\nok", false, ""},
        ReplyBytesCase{"HeadOfExactlyTheLimit", HeadOfSize(64 * 1024), true, "ok"},
        ReplyBytesCase{"HeadOneByteOverTheLimit", HeadOfSize(64 * 1024 + 1), false, ""},
        // Framing, in order: chunked, then a length above 0, then no length, then a length of 0.
        ReplyBytesCase{"ChunkedWinsOverLength",
            "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true,
            "abc"},
        ReplyBytesCase{"ChunkedLeavesTheLengthUnread",
            "HTTP/1.1 200 OK\r\nContent-Length: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true,
            "abc"},
        ReplyBytesCase{"ChunkedAnywhereInAnyCase",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, CHUNKED\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true, "abc"},
        ReplyBytesCase{"ChunkedInARepeatedLine",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
            true, "abc"},
        ReplyBytesCase{"OtherCodingTakesTheLength",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\nokxx", true, "ok"},
        ReplyBytesCase{"LengthStopsAtItsCount", WithLength("2"), true, "ok"},
        ReplyBytesCase{"LengthWithLeadingZeros", WithLength("0002"), true, "ok"},
        ReplyBytesCase{"RepeatedEqualLengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nokxx",
            true, "ok"},
        ReplyBytesCase{"ZeroLengthTakesNothing", WithLength("0"), true, ""},
        ReplyBytesCase{"NoContentHasNoBody", "HTTP/1.1 204 No Content\r\nContent-Length: 2\r\n\r\nok", true, ""},
        ReplyBytesCase{
            "TwoDifferentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nokx", false, ""},
        ReplyBytesCase{"LengthWithLetters", WithLength("2a"), false, ""},
        ReplyBytesCase{"LengthWithPlus", WithLength("+2"), false, ""},
        ReplyBytesCase{"NegativeLength", WithLength("-2"), false, ""},
        ReplyBytesCase{"LengthPast64Bits", WithLength("18446744073709551616"), false, ""},
        ReplyBytesCase{"LengthAsAList", WithLength("2, 2"), false, ""},
        ReplyBytesCase{"EmptyLength", WithLength(""), false, ""},
        // A body cut short fails; what arrived of it has reached the buffer, which the send then drops.
        ReplyBytesCase{"LengthBeyondTheBody", WithLength("10"), false, "okxx"},
        // A length beyond the body's bound fails before any room is reserved or byte kept.
        ReplyBytesCase{"TerabyteLengthRefused", WithLength("1000000000000"), false, ""},
        // Chunked coding: only the chunks' data, joined.
        ReplyBytesCase{
            "ChunkExtensionAndUpperCaseSize", Chunked("A ;x=\"1\"\r\n0123456789\r\n0;end\r\n\r\n"), true, "0123456789"},
        ReplyBytesCase{"ChunkSizeNotHexadecimal", Chunked("zz\r\nok\r\n0\r\n\r\n"), false, ""},
        ReplyBytesCase{"ChunkSizeWithSign", Chunked("+2\r\nok\r\n0\r\n\r\n"), false, ""},
        ReplyBytesCase{"ChunkSizePast64Bits", Chunked("fffffffffffffffff1\r\nok\r\n0\r\n\r\n"), false, ""},
        ReplyBytesCase{"ChunkWithoutLineEnd", Chunked("2\r\nokX\r\n0\r\n\r\n"), false, "ok"},
        ReplyBytesCase{"ChunkedCutBeforeTheLastChunk", Chunked("2\r\nok\r\n"), false, "ok"},
        ReplyBytesCase{"ChunkedFailureBodyDropped",
            "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false, ""}),
    test_support::RowName);

// Each framing takes a body of the bound and fails on one byte more, kept or dropped.
struct BodyBoundCase {
    const char* name;
    std::string atTheBound;  // a reply whose body is BoundForTest bytes
    std::string overTheBound;  // the same with one byte more
    bool succeeds;  // at the bound
};

constexpr std::size_t BoundForTest = 10;
const std::string TenBytes(BoundForTest, 'b');

class BodyBound : public testing::TestWithParam<BodyBoundCase> {};

TEST_P(BodyBound, TakesTheBoundAndFailsBeyondIt)
{
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        net::CookieJar cookies;
        const Read at = ReadFrom(GetParam().atTheBound, piece, cookies, BoundForTest);
        EXPECT_EQ(at.succeeded, GetParam().succeeds) << "pieces of " << piece;
        EXPECT_EQ(at.response, "held|" + (GetParam().succeeds ? TenBytes : "")) << "pieces of " << piece;
        const Read over = ReadFrom(GetParam().overTheBound, piece, cookies, BoundForTest);
        EXPECT_FALSE(over.succeeded) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Framings, BodyBound,
    testing::Values(BodyBoundCase{"Length", replies::Ok(TenBytes).bytes, replies::Ok(TenBytes + "b").bytes, true},
        BodyBoundCase{"LengthOfAFailedReply", "HTTP/1.1 500 Oops\r\nContent-Length: 10\r\n\r\n" + TenBytes,
            "HTTP/1.1 500 Oops\r\nContent-Length: 11\r\n\r\n" + TenBytes + "b", false},
        BodyBoundCase{"FalseHugeLength", replies::Ok(TenBytes).bytes,
            "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\n" + TenBytes, true},
        BodyBoundCase{"Chunked", Chunked("4\r\nbbbb\r\n6\r\nbbbbbb\r\n0\r\n\r\n"),
            Chunked("4\r\nbbbb\r\n7\r\nbbbbbbb\r\n0\r\n\r\n"), true},
        BodyBoundCase{
            "UntilClose", "HTTP/1.0 200 OK\r\n\r\n" + TenBytes, "HTTP/1.0 200 OK\r\n\r\n" + TenBytes + "b", true}),
    test_support::RowName);

TEST(ReplyCookies, AreStoredFromAReplyThatFailsOnItsLength)
{
    net::CookieJar cookies;
    EXPECT_FALSE(ReadFrom("HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\nContent-Length: x\r\n\r\n", 7, cookies).succeeded);
    EXPECT_EQ(cookies.LinesFor(Service, net::CookieJar::Clock::now(), 8192).cookie, "s=1");
}

}  // namespace
