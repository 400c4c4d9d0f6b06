#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "service/ConnectionSlots.h"
#include "service/HttpServer.h"
#include "service/ReplyDate.h"
#include "service/RequestHandler.h"
#include "service/StopState.h"
#include "service/WaitingSessions.h"

namespace service {

// One connection: reads a request, answers it, and goes on while both sides keep the connection
// alive. Lives as long as an operation of its own is pending, and holds its slot until its socket
// closes. While it waits for the peer's request, its head or its body, it is one of its loop's
// waiting sessions (WaitingSessions). A peer that goes away part-way through a request is owed
// nothing: its socket is closed at once. A body framed by a transfer coding other than chunked gets
// 501, as this server implements no other; one framed by chunked named more than once, or by any
// transfer coding in HTTP/1.0, gets 400, since its length cannot be trusted; a chunk-size line or a
// trailer larger than a head may be gets 431; a request line longer than a head may be gets 414;
// each of these closes the connection. "100 Continue" goes only to HTTP/1.1 clients; the reply to
// HEAD goes without its body. As HTTP/1.1 has it, empty lines before a request line are skipped, an
// HTTP/1.1 request without a Host field, or any with two or with one that is not a host and port
// (an empty one among them, as nginx has it), or with a request line not ended by CRLF, gets 400, a
// later HTTP/1 minor version is served as 1.1, and HTTP/2 or later in a head gets 505; each of
// these closes. Once the server stops, the reply to a request under way, to the first request of a
// connection just taken, or to the next request of a connection kept alive, closes the connection.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // `slot` is its place among the server's connections, `onLoop` among its loop's.
    HttpSession(tcp::socket socket, ConnectionSlots::Slot slot, ConnectionSlots::Slot onLoop,
        const RequestHandler& handler, WaitingSessions& waiting, const ReplyDate& date, StopState& stop, EventLog& log);
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;
    ~HttpSession();
    void Start();
    // Closes the connection while it waits for the peer; called by its WaitingSessions, which has
    // already let go of it.
    void CloseWaiting();
    // The server stops. A connection that waits, kept alive, for its next request is given
    // HttpServer::KeptAliveGrace for it, then closed where none has come (EndKeptAlive); one that
    // waits for its first request is owed its answer, and waits on.
    void StopKeepingAlive();

private:
    // What the session is doing, in the order of a request. Each wait begins through Await, which
    // keeps the session among its loop's waiting sessions while it waits for the peer and arms its
    // deadline; each On... handler ends the wait its Read... or Write... began.
    enum class Phase {
        // Reads a request of which nothing has come: its first, its next while kept alive after a
        // reply, or its next while kept alive as the server stops.
        Request,
        NextRequest,
        LastRequest,
        Head,
        // Writes 100 Continue, before the body.
        Continue,
        Body,
        Reply,
        // Said no to: drops what the peer still sends, then closes. From here on it is owed nothing.
        Draining,
        Closed,
    };

    void BeginRequest(Phase phase);
    void PrepareParser();
    void ReadRequest();
    void OnRequest(boost::beast::error_code error, std::size_t read);
    enum class Received { Bytes, Nothing, Closed };
    Received ReceiveNow();
    boost::asio::mutable_buffer ReadSpace();
    void ParseHead();
    void ReadHead();
    void OnHead(boost::beast::error_code error);
    void WriteContinue();
    void OnContinue(boost::beast::error_code error);
    void ParseBody();
    void ReadBody(std::chrono::steady_clock::time_point ends);
    void OnBody(boost::beast::error_code error);
    template <class More> void ReadOn(void (HttpSession::*done)(boost::beast::error_code), More more);
    std::optional<boost::beast::error_code> ParseBuffered();
    void Answer();
    void Refuse(boost::beast::error_code error);
    void RefuseVersion();
    void RefuseHead(http::status status, std::string_view text, std::string_view why);
    void WriteReply(http::response<http::string_body> reply);
    std::size_t SendNow();
    void SendAtOnce();
    void OnReply(bool keepAlive, boost::beast::error_code error);
    void Close();
    void CloseAtOnce();
    void EndKeptAlive();
    void Await(Phase phase);
    void Enter(Phase phase);
    void EndWait();
    bool Owed() const { return phase_ < Phase::Draining; }
    void ExpiresAfter(std::chrono::steady_clock::duration wait);
    void ArmDeadline();
    void AwaitDeadline();
    void OnDeadline();
    void Drain(std::size_t left);

    tcp::socket socket_;
    Phase phase_ = Phase::Request;
    // Its place among its loop's waiting sessions, while it waits for the peer.
    std::optional<WaitingSessions::Entry> waiting_;
    // The connection is closed once its deadline passes, while it waits. Each request moves the
    // deadline, which costs nothing: the timer is only set when the session first waits, and again
    // when it goes off before the deadline it guards, or when the deadline comes nearer. A request
    // answered without a wait, as most are, never sets it.
    std::chrono::steady_clock::time_point deadline_;
    boost::asio::steady_timer timer_;
    bool timerWaits_ = false;
    std::optional<ConnectionSlots::Slot> slot_;
    std::optional<ConnectionSlots::Slot> onLoop_;
    // What is read but not yet parsed: a head, a chunk-size line with its extensions, or the
    // trailer. None may outgrow a head, so the buffer holds no more than MaxHeadSize.
    boost::beast::flat_buffer buffer_{HttpServer::MaxHeadSize};
    const RequestHandler& handler_;
    WaitingSessions& waitingSessions_;
    const ReplyDate& date_;
    StopState& stop_;
    EventLog& log_;
    std::optional<http::request_parser<http::string_body>> parser_;
    // Whether the socket sends each write at once (see SendAtOnce).
    bool sendsAtOnce_ = false;
    // The bytes of the reply being written; kept, with its capacity, from one reply to the next.
    std::string replyBytes_;
    http::response<http::empty_body> continue_;
};

}  // namespace service
