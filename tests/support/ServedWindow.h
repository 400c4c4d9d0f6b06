#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/net/ScriptedServer.h"
#include "tests/support/Window.h"
#include "tests/vcl/ErrorReport.h"

// The window with the given request file (none for nullopt), an earlier reply in the response
// file, a memo and a cursor that a send must change, and the client's time-outs short. Its
// sends go to a scripted server on port 80: its tests run in a network namespace of their own.
struct ServedWindow : Window {
    explicit ServedWindow(const std::optional<std::string>& request = "<methodCall/>");

    // Stands a server on port 80 that answers with replies, in place of any earlier one, for
    // as long as the window lives or until the next Serve.
    ScriptedServer& Serve(std::vector<ScriptedReply> replies);
    // Presses Button2 with a server on port 80 that gives reply; the error report, if any.
    std::optional<ErrorReport> SendTo(const ScriptedReply& reply);
    // A sound reply after whatever came before is saved and shown.
    void ExpectTheNextSendWorks();

    std::optional<ScriptedServer> server;
};
