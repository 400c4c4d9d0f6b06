#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/Descriptor.h"

// What the server does on one connection once it has read the request.
struct ScriptedReply {
    enum class Then {
        Close,  // ends its side of the connection
        KeepOpen,  // holds the connection until the client closes it or the server stops
        Reset,  // aborts the connection, so the client sees a reset
    };
    std::string bytes;  // sent as they are, all at once
    Then then = Then::Close;
    // When set, after the bytes, one more byte of an endless header line every interval.
    std::chrono::milliseconds trickle{0};
    // When not empty, sent again and again after the bytes for as long as the client takes them.
    // Its initialiser lets a reply written {bytes, then} leave it out without a warning.
    std::string repeated{};
};

// An HTTP server on a loopback port, in the test process, that answers each request with
// the next scripted reply (the last one answers any further request) and records what it saw.
class ScriptedServer {
public:
    // Port 0 takes any free port.
    explicit ScriptedServer(std::vector<ScriptedReply> replies, unsigned short port = 0);
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    ~ScriptedServer();

    unsigned short Port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(std::string_view path = "/service/xmlrpc/") const;

    // Every request received, head and body, byte for byte.
    std::vector<std::string> Requests() const;
    // For each connection accepted: whether every connection before it had been closed by the client.
    std::vector<bool> EarlierClosedAtAccept() const;

private:
    void Serve();
    void Answer(Descriptor connection, const ScriptedReply& reply);
    bool Stopping() const;

    std::vector<ScriptedReply> replies_;
    Descriptor listener_;
    Descriptor stopReading_;  // readable once the server stops
    Descriptor stopWriting_;
    unsigned short port_ = 0;
    std::vector<Descriptor> held_;  // connections kept open, owned by the server thread until it ends
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<bool> earlierClosed_;
    std::thread thread_;
};
