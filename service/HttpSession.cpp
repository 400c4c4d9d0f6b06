#include "service/HttpSession.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/write.hpp>
#include <cctype>
#include <cerrno>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "service/PlainReply.h"
#include "service/RequestTarget.h"
#include "service/SerializedReply.h"

namespace service {
namespace {

namespace beast = boost::beast;

// After refusing a request, what the peer still sends is read and dropped for this long (and up
// to this much) before the socket is closed, so that the refusal is not lost to a reset.
constexpr std::chrono::seconds MaxDrainTime{2};
constexpr std::size_t MaxDrainSize = 1024 * 1024;

// What the buffer holds, as text.
std::string_view Buffered(const beast::flat_buffer& buffer)
{
    return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

bool FromParser(const beast::error_code& error)
{
    return error.category() == beast::http::make_error_code(http::error::bad_target).category();
}

// Chunked is the one transfer coding read here; any other, alone or under chunked, is refused. An
// HTTP/1.0 message that names a transfer coding at all has faulty framing.
bool UnreadableCoding(const http::request_header<>& request)
{
    if (request.count(http::field::transfer_encoding) == 0)
        return false;
    return request.version() < 11 || !beast::iequals(request[http::field::transfer_encoding], "chunked");
}

// Whether a Transfer-Encoding list names a coding other than chunked, which this server does not
// implement (RFC 9112 6.1); one that names chunked alone, but not just once, has faulty framing.
bool NamesOtherCoding(beast::string_view codings)
{
    constexpr beast::string_view Blanks = " \t";
    while (!codings.empty()) {
        const std::size_t comma = std::min(codings.find(','), codings.size());
        beast::string_view name = codings.substr(0, std::min(codings.find(';'), comma));
        codings.remove_prefix(std::min(comma + 1, codings.size()));
        name.remove_prefix(std::min(name.find_first_not_of(Blanks), name.size()));
        name.remove_suffix(name.size() - std::min(name.find_last_not_of(Blanks) + 1, name.size()));
        if (!name.empty() && !beast::iequals(name, "chunked"))
            return true;
    }
    return false;
}

// Drops the empty lines a client may send before a request line (a stray CRLF after the body of a
// kept-alive request); false when nothing of a request line is left. A carriage return alone may
// still be the start of such a line.
bool SkipEmptyLines(beast::flat_buffer& buffer)
{
    const std::string_view read = Buffered(buffer);
    std::size_t at = 0;
    while (at < read.size() && (read[at] == '\n' || (read[at] == '\r' && at + 1 < read.size() && read[at + 1] == '\n')))
        at += read[at] == '\n' ? 1 : 2;
    buffer.consume(at);
    return buffer.size() > 0 && Buffered(buffer) != "\r";
}

// Whether a head too large to read is so for its request line, which is refused as its target's
// fault, 414, as nginx refuses a request line that outgrows its buffer. The parser takes the line
// from the buffer once it has read it; until then the buffer starts with it, and holds no line feed
// while the line goes on.
bool TargetTooLong(const http::request_parser<http::string_body>& parser, const beast::flat_buffer& buffer)
{
    return !parser.is_header_done() && parser.get().target().empty()
        && Buffered(buffer).find('\n') == std::string_view::npos;
}

Incident IncidentOf(const beast::error_code& error)
{
    if (error == http::error::body_limit)
        return Incident::BodyTooLarge;
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return Incident::HeadTooLarge;
    if (error == http::error::bad_transfer_encoding)
        return Incident::TransferCoding;
    return Incident::BadRequest;
}

}  // namespace

HttpSession::HttpSession(tcp::socket socket, ConnectionSlots::Slot slot, ConnectionSlots::Slot onLoop,
    const RequestHandler& handler, WaitingSessions& waiting, const ReplyDate& date, StopState& stop, EventLog& log)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      slot_(std::move(slot)),
      onLoop_(std::move(onLoop)),
      handler_(handler),
      waitingSessions_(waiting),
      date_(date),
      stop_(stop),
      log_(log)
{
    ++stop_.open;
}

HttpSession::~HttpSession() { Enter(Phase::Closed); }

void HttpSession::Start()
{
    boost::asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->BeginRequest(Phase::Request); });
}

// A wait begins: the session enters `phase`, and while it waits for the peer it is one of its
// loop's waiting sessions, in the list of what it waits for. The next read of a head or a body
// goes on in the same phase and keeps its place, and the time that place was taken.
void HttpSession::Await(Phase phase)
{
    if (phase != phase_ || !waiting_) {
        Enter(phase);
        switch (phase) {
        case Phase::Request:
        case Phase::NextRequest:
        case Phase::LastRequest:
            waiting_ = waitingSessions_.Add(*this);
            break;
        case Phase::Head:
            waiting_ = waitingSessions_.AddHeading(*this);
            break;
        case Phase::Body:
            waiting_ = waitingSessions_.AddReadingBody(*this);
            break;
        default:
            break;
        }
    }
    ArmDeadline();
}

// A phase begins here: the wait of the one before ends, and from Draining on the connection is no
// longer one that the stopping server waits for. Only the cut of a kept-alive wait to its grace
// (StopKeepingAlive) changes the phase in place, as the wait goes on.
void HttpSession::Enter(Phase phase)
{
    EndWait();
    if (Owed() && phase >= Phase::Draining)
        --stop_.open;
    phase_ = phase;
}

// The peer's bytes have come, or its wait has failed: the session is no longer among the waiting
// ones, and stays in its phase until its next wait or close.
void HttpSession::EndWait()
{
    if (waiting_)
        waitingSessions_.Remove(*waiting_);
    waiting_.reset();
}

// A request begins, in `phase`: Request on a new connection, NextRequest on one kept alive after
// a reply. One already read in part (pipelined behind the last) is parsed at once: the connection
// is busy, not waiting.
void HttpSession::BeginRequest(Phase phase)
{
    Enter(phase);
    PrepareParser();
    ExpiresAfter(HttpServer::MaxRequestTime);
    if (buffer_.size() == 0)
        return ReadRequest();
    ParseHead();
}

void HttpSession::PrepareParser()
{
    parser_.emplace();
    parser_->header_limit(HttpServer::MaxHeadSize);
    parser_->body_limit(handler_.maxBodySize);
}

// Nothing of a request is buffered: it is waited for among the waiting sessions, which may be
// closed to make room for new connections. A new connection's request has nearly always come with
// it, and is read at once, without a wait. A reply that said keep-alive may have been sent just
// before the server began to stop: the next request then gets only the grace.
void HttpSession::ReadRequest()
{
    if (phase_ == Phase::Request) {
        switch (ReceiveNow()) {
        case Received::Bytes:
            return ParseHead();
        case Received::Closed:
            return;
        case Received::Nothing:
            break;
        }
    }
    Await(phase_);
    if (phase_ == Phase::NextRequest && stop_.stopping)
        StopKeepingAlive();
    socket_.async_read_some(ReadSpace(),
        [self = shared_from_this()](beast::error_code error, std::size_t read) { self->OnRequest(error, read); });
}

void HttpSession::OnRequest(beast::error_code error, std::size_t read)
{
    EndWait();
    if (error)
        return;
    buffer_.commit(read);
    ParseHead();
}

// Room in the buffer for the next read of the peer's bytes: at least 512 bytes, or what is left
// of the bound when less.
boost::asio::mutable_buffer HttpSession::ReadSpace()
{
    return buffer_.prepare(beast::read_size(buffer_, HttpServer::MaxHeadSize));
}

// Reads what the socket holds, without waiting. A read through the loop's reactor that completes at
// once is handled only after a turn of the loop; and until a first wait, the socket need not be set
// non-blocking.
HttpSession::Received HttpSession::ReceiveNow()
{
    const auto space = ReadSpace();
    const ssize_t read = ::recv(socket_.native_handle(), space.data(), space.size(), MSG_DONTWAIT);
    if (read > 0) {
        buffer_.commit(static_cast<std::size_t>(read));
        return Received::Bytes;
    }
    return read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? Received::Nothing
                                                                                   : Received::Closed;
}

// Kept alive, the connection keeps its place among the idle ones and waits on, for the grace.
void HttpSession::StopKeepingAlive()
{
    if (phase_ != Phase::NextRequest || !waiting_)
        return;
    phase_ = Phase::LastRequest;
    ExpiresAfter(HttpServer::KeptAliveGrace);
    ArmDeadline();
}

// The grace is over. A request whose bytes have come is taken by the read under way, and answered.
// Otherwise no request is in flight; one sent from now on finds the connection closed, however it
// closes. It closes lingering: its side first, then what the peer still sends is read and dropped,
// so that the peer sees the connection end and not a reset, which a close with its bytes unread
// would send.
void HttpSession::EndKeptAlive()
{
    int waiting = 0;
    if (::ioctl(socket_.native_handle(), FIONREAD, &waiting) == 0 && waiting > 0) {
        ExpiresAfter(HttpServer::MaxRequestTime);
        return ArmDeadline();
    }
    beast::error_code ignored;
    socket_.cancel(ignored);
    Close();
}

void HttpSession::CloseWaiting()
{
    waiting_.reset();
    CloseAtOnce();
}

// What is buffered of a head is parsed; until the head is whole the session reads on, and may be
// closed to make room.
void HttpSession::ParseHead()
{
    if (!SkipEmptyLines(buffer_))
        return ReadRequest();
    if (const auto parsed = ParseBuffered())
        return OnHead(*parsed);
    ReadHead();
}

// The head is read on into the buffer, and parsed as it grows, until it is whole.
void HttpSession::ReadHead()
{
    Await(Phase::Head);
    ReadOn(&HttpSession::OnHead, [](HttpSession& self) { self.ReadHead(); });
}

// One read of what the peer sends next, into the buffer, and parsed at once: `done` gets the
// parser's outcome once it has what it waits for, or the read's failure (a peer that goes away
// part-way has sent a partial message); `more` is called when the parser needs more. What the parser
// cannot take yet may not outgrow the buffer. The parser must see more bytes each time it is given
// them again, so no composed read, which would first hand it the buffer it has just parsed, reads
// a head or a body.
template <class More> void HttpSession::ReadOn(void (HttpSession::*done)(beast::error_code), More more)
{
    if (buffer_.size() >= buffer_.max_size())
        return (this->*done)(http::error::buffer_overflow);
    socket_.async_read_some(
        ReadSpace(), [self = shared_from_this(), done, more](beast::error_code error, std::size_t read) {
            if (error == boost::asio::error::eof)
                return (*self.*done)(http::error::partial_message);
            if (error)
                return (*self.*done)(error);
            self->buffer_.commit(read);
            if (const auto parsed = self->ParseBuffered())
                return (*self.*done)(*parsed);
            more(*self);
        });
}

void HttpSession::OnHead(beast::error_code error)
{
    EndWait();
    if (error)
        return Refuse(error);
    const auto& request = parser_->get();
    const std::size_t hosts = request.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && request.version() == 11))
        return RefuseHead(http::status::bad_request, "Bad Request\n", hosts > 1 ? "two Host fields" : "no Host field");
    const auto host = request[http::field::host];
    if (hosts == 1 && !IsValidHost({host.data(), host.size()}))
        return RefuseHead(http::status::bad_request, "Bad Request\n", "an invalid Host field");
    if (UnreadableCoding(request)) {
        const auto codings = request[http::field::transfer_encoding];
        if (request.version() < 11 || !NamesOtherCoding(codings))
            return Refuse(http::error::bad_transfer_encoding);
        log_.Report(Incident::TransferCoding, {codings.data(), codings.size()});
        return WriteReply(PlainReply(http::status::not_implemented, request.version(), "Not Implemented\n"));
    }
    if (request.version() < 11 || !beast::iequals(request[http::field::expect], "100-continue"))
        return ParseBody();
    WriteContinue();
}

void HttpSession::WriteContinue()
{
    continue_ = http::response<http::empty_body>{http::status::continue_, parser_->get().version()};
    SendAtOnce();
    Await(Phase::Continue);
    http::async_write(socket_, continue_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnContinue(error); });
}

void HttpSession::OnContinue(beast::error_code error)
{
    if (!error)
        ParseBody();
}

// Read as it comes: the body is one of its loop's waiting sessions from its head on, which may be
// closed to make room once it has stalled.
void HttpSession::ParseBody()
{
    parser_->eager(true);
    if (parser_->is_done())
        return OnBody({});
    if (const auto parsed = ParseBuffered())
        return OnBody(*parsed);
    ReadBody(deadline_);
}

// Each read of the body gives the peer MaxBodySilence for the next one, within the request's own
// deadline, `ends`: a body that makes no progress is closed as an idle connection is. The buffer
// holds only what the parser cannot take yet: a chunk-size line, a trailer.
void HttpSession::ReadBody(std::chrono::steady_clock::time_point ends)
{
    deadline_ = std::min(ends, std::chrono::steady_clock::now() + HttpServer::MaxBodySilence);
    Await(Phase::Body);
    ReadOn(&HttpSession::OnBody, [ends](HttpSession& self) { self.ReadBody(ends); });
}

void HttpSession::OnBody(beast::error_code error)
{
    EndWait();
    if (error)
        return Refuse(error);
    Answer();
}

// What has come whole, as nearly every request does in its first read, is parsed from the buffer
// at once rather than through a read that would only hand it on later. Nothing when the parser
// needs more than the buffer holds: the read that follows parses again and reads the rest.
std::optional<beast::error_code> HttpSession::ParseBuffered()
{
    if (buffer_.size() == 0)
        return std::nullopt;
    beast::error_code error;
    buffer_.consume(parser_->put(buffer_.data(), error));
    const bool whole = parser_->eager() ? parser_->is_done() : parser_->is_header_done();
    if (error == http::error::need_more || (!error && !whole))
        return std::nullopt;
    return error;
}

void HttpSession::Answer()
{
    const auto& request = parser_->get();
    http::response<http::string_body> reply;
    try {
        reply = handler_.answer(request);
    } catch (const std::exception& failure) {
        log_.Report(Incident::HandlerFailure, failure.what());
        reply = PlainReply(http::status::internal_server_error, request.version(), "Internal Server Error\n");
    }
    WriteReply(std::move(reply));
}

// A request that cannot be read whole: the parser's faults get their status, anything else (the
// idle time-out, a write failed) just ends the connection. A peer that has stopped sending has sent
// all it will, so there is nothing left to drain.
void HttpSession::Refuse(beast::error_code error)
{
    if (!socket_.is_open())
        return;
    if (error == http::error::end_of_stream || error == http::error::partial_message)
        return CloseAtOnce();
    if (!FromParser(error))
        return Close();
    if (error == http::error::bad_version)
        return RefuseVersion();
    log_.Report(IncidentOf(error), error.message());
    const unsigned version = parser_->is_header_done() ? parser_->get().version() : 11;
    if (error == http::error::body_limit)
        return WriteReply(PlainReply(http::status::payload_too_large, version, "Payload Too Large\n"));
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
        if (TargetTooLong(*parser_, buffer_))
            return WriteReply(PlainReply(http::status::uri_too_long, version, "URI Too Long\n"));
        return WriteReply(
            PlainReply(http::status::request_header_fields_too_large, version, "Request Header Fields Too Large\n"));
    }
    WriteReply(PlainReply(http::status::bad_request, version, "Bad Request\n"));
}

// The parser reads HTTP/1.0 and 1.1 only, and has left the whole head unread. A later HTTP/1
// minor version is read, and answered, as 1.1, the one this server speaks: its digit is rewritten
// in place and the head read again, which the parser then refuses, if at all, for another reason
// than that digit, so it is rewritten at most once. HTTP/2 or later gets 505. The request line
// ends at the first line feed, which must follow a carriage return; until the line feed comes,
// the line is what has come of it.
void HttpSession::RefuseVersion()
{
    const std::string_view head = Buffered(buffer_);
    const std::size_t end = head.find('\n');
    if (end != std::string_view::npos && (end == 0 || head[end - 1] != '\r'))
        return RefuseHead(http::status::bad_request, "Bad Request\n", "a request line without CRLF");
    std::string_view line = head.substr(0, end == std::string_view::npos ? head.size() : end - 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    constexpr std::string_view Name = " HTTP/";
    const std::size_t at = line.size() - std::min(line.size(), Name.size() + 3);
    const bool numbered = line.size() >= Name.size() + 3 && line.substr(at, Name.size()) == Name
        && line[at + Name.size() + 1] == '.' && std::isdigit(static_cast<unsigned char>(line[at + Name.size()]))
        && std::isdigit(static_cast<unsigned char>(line.back()));
    if (numbered && line[at + Name.size()] == '1' && line.back() > '1') {
        static_cast<char*>(buffer_.data().data())[line.size() - 1] = '1';
        PrepareParser();
        return ParseHead();
    }
    if (numbered && line[at + Name.size()] >= '2')
        return RefuseHead(http::status::http_version_not_supported, "HTTP Version Not Supported\n", line);
    RefuseHead(http::status::bad_request, "Bad Request\n", line);
}

// A head that this server does not take; its body is left unread.
void HttpSession::RefuseHead(http::status status, std::string_view text, std::string_view why)
{
    log_.Report(Incident::BadRequest, why);
    WriteReply(PlainReply(status, parser_->is_header_done() ? parser_->get().version() : 11, text));
}

void HttpSession::WriteReply(http::response<http::string_body> reply)
{
    // A refused request may be half read, so its connection is never reused; nor is any once
    // the server stops.
    if (stop_.stopping)
        reply.keep_alive(false);
    // Every reply is dated, by the clock its loop reads once a second.
    const auto date = date_.Value();
    reply.set(http::field::date, beast::string_view(date.data(), date.size()));
    const bool keepAlive = reply.keep_alive() && parser_->is_done();
    const bool head = parser_->is_header_done() && parser_->get().method() == http::verb::head;
    replyBytes_.clear();
    AppendSerializedReply(replyBytes_, reply, !head);
    const std::size_t sent = SendNow();
    if (sent == replyBytes_.size())
        return OnReply(keepAlive, {});
    Await(Phase::Reply);
    boost::asio::async_write(socket_, boost::asio::buffer(replyBytes_) + sent,
        [self = shared_from_this(), keepAlive](
            beast::error_code error, std::size_t) { self->OnReply(keepAlive, error); });
}

// The socket nearly always takes a reply whole at once, and then its completion need not wait for a
// turn of the loop. Only when nothing more of the peer's is read: a peer sending request after
// request unanswered would otherwise be answered ever deeper in this call. What the socket does not
// take, or a failure, is left to the write that follows.
std::size_t HttpSession::SendNow()
{
    if (buffer_.size() != 0)
        return 0;
    const ssize_t sent
        = ::send(socket_.native_handle(), replyBytes_.data(), replyBytes_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent > 0 ? static_cast<std::size_t>(sent) : 0;
}

// Replies go out whole in one write; waiting to coalesce them only adds latency. The kernel holds
// back a write only while an earlier small one of the same connection is unacknowledged, so the first
// reply of a connection, and the only one of a connection closed after it, goes at once without it:
// set once a reply is to follow a 100 Continue or another reply, so that a connection answered once
// and closed costs no call for it.
void HttpSession::SendAtOnce()
{
    if (sendsAtOnce_)
        return;
    sendsAtOnce_ = true;
    beast::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
}

void HttpSession::OnReply(bool keepAlive, beast::error_code error)
{
    if (error)
        return;
    // A reply that said keep-alive keeps the connection even if the server has begun to stop since:
    // the client may send its next request at once.
    if (keepAlive) {
        SendAtOnce();
        return BeginRequest(Phase::NextRequest);
    }
    // A request read whole, with nothing of another after it, leaves nothing to drain: the socket
    // closes at once, and the kernel still sends what the reply left unsent before its FIN.
    if (parser_->is_done() && buffer_.size() == 0)
        return CloseAtOnce();
    Close();
}

// Said no to, a peer may still be sending: what it sends is read and dropped for MaxDrainTime, as
// its FIN comes, so that closing with its bytes unread does not reset the connection and lose the
// reply.
void HttpSession::Close()
{
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    ExpiresAfter(MaxDrainTime);
    Await(Phase::Draining);
    Drain(MaxDrainSize);
}

void HttpSession::CloseAtOnce()
{
    Enter(Phase::Closed);
    slot_.reset();
    onLoop_.reset();
    beast::error_code ignored;
    socket_.close(ignored);
}

void HttpSession::ExpiresAfter(std::chrono::steady_clock::duration wait)
{
    deadline_ = std::chrono::steady_clock::now() + wait;
}

void HttpSession::ArmDeadline()
{
    if (timerWaits_ && timer_.expiry() <= deadline_)
        return;
    timer_.expires_at(deadline_);
    AwaitDeadline();
}

// The timer holds no claim on the session: a session that has nothing else pending is gone, and
// its timer with it.
void HttpSession::AwaitDeadline()
{
    timerWaits_ = true;
    timer_.async_wait([session = weak_from_this()](beast::error_code error) {
        const auto self = session.lock();
        if (!error && self)
            self->OnDeadline();
    });
}

// The timer goes off: at the deadline, or before it where the deadline has moved on since.
// Whatever the session waits for, it waits no more.
void HttpSession::OnDeadline()
{
    timerWaits_ = false;
    if (std::chrono::steady_clock::now() < deadline_) {
        timer_.expires_at(deadline_);
        return AwaitDeadline();
    }
    if (phase_ == Phase::LastRequest)
        return EndKeptAlive();
    beast::error_code ignored;
    socket_.close(ignored);
}

// What is drained goes into the session's own buffer, over and over: a closing connection costs no
// allocation of its own.
void HttpSession::Drain(std::size_t left)
{
    buffer_.clear();
    socket_.async_read_some(ReadSpace(), [self = shared_from_this(), left](beast::error_code error, std::size_t read) {
        if (!error && read < left)
            self->Drain(left - read);
    });
}

}  // namespace service
