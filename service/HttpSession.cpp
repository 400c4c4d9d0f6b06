#include "service/HttpSession.h"

#include "service/PlainReply.h"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace service {
namespace {

namespace beast = boost::beast;

// After refusing a request, what the peer still sends is read and dropped for this long (and up
// to this much) before the socket is closed, so that the refusal is not lost to a reset.
constexpr std::chrono::seconds DrainTimeout{2};
constexpr std::size_t MaxDrainSize = 1024 * 1024;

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

Incident IncidentOf(const beast::error_code& error)
{
    if (error == http::error::body_limit)
        return Incident::BodyTooLarge;
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return Incident::HeaderTooLarge;
    if (error == http::error::bad_transfer_encoding)
        return Incident::TransferCoding;
    return Incident::BadRequest;
}

}  // namespace

HttpSession::HttpSession(tcp::socket socket, ConnectionSlots::Slot slot, const RequestHandler& handler,
    IdleSessions& idle, StopState& stop, EventLog& log)
    : stream_(std::move(socket)),
      slot_(std::move(slot)),
      handler_(handler),
      idle_(idle),
      stop_(stop),
      log_(log)
{
    ++stop_.open;
}

HttpSession::~HttpSession()
{
    LeaveIdle();
    Settle();
}

void HttpSession::Settle()
{
    if (!settled_)
        --stop_.open;
    settled_ = true;
}

void HttpSession::Start()
{
    boost::asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
}

void HttpSession::ReadHeader()
{
    parser_.emplace();
    parser_->header_limit(HttpServer::MaxHeaderSize);
    parser_->body_limit(handler_.maxBodySize);
    stream_.expires_after(HttpServer::IdleTimeout);
    // A request already read in part, or waiting in the socket, makes the connection busy, not idle.
    beast::error_code ignored;
    if (buffer_.size() == 0 && stream_.socket().available(ignored) == 0)
        return AwaitRequest();
    ReadHead();
}

// Nothing of a request has come yet: wait for it among the idle sessions, which may be closed to
// make room for new connections.
void HttpSession::AwaitRequest()
{
    idleEntry_ = idle_.Add(*this);
    stream_.async_read_some(buffer_.prepare(beast::read_size(buffer_, HttpServer::MaxHeaderSize)),
        [self = shared_from_this()](beast::error_code error, std::size_t read) {
            self->LeaveIdle();
            if (error)
                return;
            self->buffer_.commit(read);
            self->ReadHead();
        });
}

void HttpSession::LeaveIdle()
{
    if (idleEntry_)
        idle_.Remove(*idleEntry_);
    idleEntry_.reset();
}

void HttpSession::CloseIdle()
{
    idleEntry_.reset();
    CloseAtOnce();
}

// Until the head is whole the session may be closed to make room.
void HttpSession::ReadHead()
{
    idleEntry_ = idle_.AddHeading(*this);
    http::async_read_header(stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
}

void HttpSession::OnHeader(beast::error_code error)
{
    LeaveIdle();
    if (error)
        return Refuse(error);
    const auto& request = parser_->get();
    if (UnreadableCoding(request))
        return Refuse(http::error::bad_transfer_encoding);
    if (request.version() < 11 || !beast::iequals(request[http::field::expect], "100-continue"))
        return ReadBody();
    continue_ = http::response<http::empty_body>{http::status::continue_, request.version()};
    SendAtOnce();
    http::async_write(stream_, continue_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (!error)
            self->ReadBody();
    });
}

void HttpSession::ReadBody()
{
    http::async_read(stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnBody(error); });
}

void HttpSession::OnBody(beast::error_code error)
{
    if (error)
        return Refuse(error);
    Answer();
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
    Write(std::move(reply));
}

// A request that cannot be read whole: the parser's faults get their status, anything else (the
// idle time-out, a write failed) just ends the connection. A peer that has stopped sending has sent
// all it will, so there is nothing left to drain.
void HttpSession::Refuse(beast::error_code error)
{
    if (!stream_.socket().is_open())
        return;
    if (error == http::error::end_of_stream || error == http::error::partial_message)
        return CloseAtOnce();
    if (!FromParser(error))
        return Close();
    log_.Report(IncidentOf(error), error.message());
    const unsigned version = parser_->is_header_done() ? parser_->get().version() : 11;
    if (error == http::error::body_limit)
        return Write(PlainReply(http::status::payload_too_large, version, "Payload Too Large\n"));
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return Write(
            PlainReply(http::status::request_header_fields_too_large, version, "Request Header Fields Too Large\n"));
    Write(PlainReply(http::status::bad_request, version, "Bad Request\n"));
}

void HttpSession::Write(http::response<http::string_body> reply)
{
    // A refused request may be half read, so its connection is never reused; nor is any once
    // the server stops.
    if (stop_.stopping)
        reply.keep_alive(false);
    const bool keepAlive = reply.keep_alive() && parser_->is_done();
    answered_ = true;
    // The reply to HEAD keeps the Content-Length that its body would have had.
    if (parser_->is_header_done() && parser_->get().method() == http::verb::head)
        reply.body().clear();
    reply_ = std::move(reply);
    SendAtOnce();
    http::async_write(stream_, *reply_, [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
        self->OnWrite(keepAlive, error);
    });
}

// Replies go out whole in one write; waiting to coalesce them only adds latency. Set once there is
// something to write, so that a connection that never gets a reply costs no call for it.
void HttpSession::SendAtOnce()
{
    if (sendsAtOnce_)
        return;
    sendsAtOnce_ = true;
    beast::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
}

void HttpSession::OnWrite(bool keepAlive, beast::error_code error)
{
    if (error)
        return;
    if (keepAlive && !stop_.stopping)
        return ReadHeader();
    Close();
}

void HttpSession::Close()
{
    // What the peer still sends is only dropped: nothing more is owed.
    Settle();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(DrainTimeout);
    Drain(MaxDrainSize);
}

void HttpSession::CloseAtOnce()
{
    Settle();
    slot_.reset();
    stream_.close();
}

// What is drained goes into the session's own buffer, over and over: a closing connection costs no
// allocation of its own.
void HttpSession::Drain(std::size_t left)
{
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(beast::read_size(buffer_, HttpServer::MaxHeaderSize)),
        [self = shared_from_this(), left](beast::error_code error, std::size_t read) {
            if (!error && read < left)
                self->Drain(left - read);
        });
}

}  // namespace service
