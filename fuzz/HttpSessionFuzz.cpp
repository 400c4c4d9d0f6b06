// One whole connection of the lookup service, as its event loop serves it: the input's bytes come
// in pieces cut where the input says, the server may be told to stop after any piece, and the
// peer then ends its side. Each piece must be dealt with in a bounded number of the loop's steps,
// what comes back must be HTTP replies, and once the peer has ended its side the session must
// close: a session that neither replies nor closes, or keeps its loop turning, is a find.
#include <boost/asio/io_context.hpp>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "service/ConnectionSlots.h"
#include "service/EventLog.h"
#include "service/HttpSession.h"
#include "service/LookupService.h"
#include "service/PostcodeTable.h"
#include "service/ReplyDate.h"
#include "service/StopState.h"
#include "service/WaitingSessions.h"

namespace {

using service::tcp;

// The most handlers the loop may run for one piece, or for the end of the connection: a piece holds
// at most a few hundred requests, each answered in a handler or two.
constexpr std::size_t MaxSteps = 10000;
constexpr std::size_t MaxPieceSize = 2048;

const service::PostcodeTable& Table()
{
    static const auto table = service::PostcodeTable::Load(POSTCODE_FIXTURE_TABLE);
    return table;
}

[[noreturn]] void Find(const char* what)
{
    std::fprintf(stderr, "http session: %s\n", what);
    __builtin_trap();
}

// A session on one end of a socket pair, and the peer's end.
class Connection {
public:
    Connection()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            Find("no socket pair");
        peer_ = ends[1];
        auto session = std::make_shared<service::HttpSession>(tcp::socket(context_, tcp::v4(), ends[0]), *slots_.Take(),
            *slots_.Take(), handler_, waiting_, date_, stop_, log_);
        session->Start();
        session_ = session;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { ::close(peer_); }

    // Hands the piece over as the session reads it; what it does not take while it answers
    // without reading, or once it has closed, is dropped.
    void Send(std::string_view piece)
    {
        while (!piece.empty()) {
            const ssize_t sent = ::send(peer_, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent > 0)
                piece.remove_prefix(static_cast<std::size_t>(sent));
            else if (sent >= 0 || errno != EAGAIN || Run() == 0)
                return;
        }
        Run();
    }

    // As the server's Stop does on the loop: the connections kept alive between requests are told,
    // and each answers the next request it has had and closes.
    void Stop()
    {
        stop_.stopping = true;
        waiting_.StopKeepingAlive();
        Run();
    }

    void End()
    {
        ::shutdown(peer_, SHUT_WR);
        Run();
        if (!session_.expired())
            Find("the peer has ended its side, and the session neither replies nor closes");
    }

private:
    // Runs what is ready, reading what the session sends meanwhile; how many handlers ran.
    std::size_t Run()
    {
        std::size_t steps = 0;
        for (;;) {
            Receive();
            if (context_.poll_one() == 0)
                return steps;
            if (++steps > MaxSteps)
                Find("the loop keeps turning");
        }
    }

    void Receive()
    {
        char bytes[4096];
        for (;;) {
            const ssize_t read = ::recv(peer_, bytes, sizeof bytes, MSG_DONTWAIT);
            if (read <= 0)
                return;
            const std::string_view got(bytes, static_cast<std::size_t>(read));
            if (received_.size() < Status.size())
                received_ += got.substr(0, Status.size() - received_.size());
            if (!Status.starts_with(received_) && !received_.starts_with(Status))
                Find("what the session sends is no HTTP reply");
        }
    }

    static constexpr std::string_view Status = "HTTP/1.";

    std::ostream nowhere_{nullptr};
    service::EventLog log_{nowhere_, false};
    service::RequestHandler handler_ = service::LookupHandler(Table(), log_);
    service::WaitingSessions waiting_;
    service::StopState stop_;
    service::ConnectionSlots slots_{2};
    boost::asio::io_context context_{1};
    service::ReplyDate date_{context_};
    int peer_ = -1;
    std::weak_ptr<service::HttpSession> session_;
    // The first bytes the session sent.
    std::string received_;
};

}  // namespace

// The first byte is the piece after which the server stops (none past the last); from the end
// of the input come the length of each piece, from its front the pieces' bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const unsigned stopAfter = input.ConsumeIntegral<std::uint8_t>();
    Connection connection;
    for (unsigned piece = 0; input.remaining_bytes() > 0; ++piece) {
        connection.Send(input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, MaxPieceSize)));
        if (piece == stopAfter)
            connection.Stop();
    }
    connection.End();
    return 0;
}
