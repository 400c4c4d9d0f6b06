/*
 * Sets up a window with short timeouts in a directory of its own, and gives it a scripted server
 * on port 80 to send to. A test can replace the server between sends.
 */
#include "tests/support/ServedWindow.h"

#include <chrono>
#include <gtest/gtest.h>

#include "tests/net/ScriptedReplies.h"
#include "tests/support/ProgramFiles.h"
#include "vcl/Screen.h"

using namespace std::chrono_literals;

ServedWindow::ServedWindow(const std::optional<std::string>& request)
{
    if (request)
        dir.Write(RequestFile, *request);
    dir.Write(ResponseFile, OldResponse);
    form.IdHTTP1->ConnectTimeout = 2s;
    form.IdHTTP1->ReadTimeout = 300ms;
    form.IdHTTP1->ExchangeTimeout = 2s;
    // Old text and a busy cursor show whether a send really renewed them.
    form.Memo1->SetText(u"stale");
    Screen().SetCursor(crHourGlass);
}

ScriptedServer& ServedWindow::Serve(std::vector<ScriptedReply> replies)
{
    server.reset();  // port 80 is free again before the next server takes it
    return server.emplace(std::move(replies), 80);
}

std::optional<ErrorReport> ServedWindow::SendTo(const ScriptedReply& reply)
{
    Serve({reply});
    return Send();
}

void ServedWindow::ExpectTheNextSendWorks()
{
    // No error report means that the send succeeded; the file and the memo must then both hold the
    // new reply.
    EXPECT_FALSE(SendTo(replies::Ok(replies::XML)));
    EXPECT_EQ(dir.Read(ResponseFile), replies::XML);
    EXPECT_EQ(form.Memo1->Text(), XMLOf(dir / ResponseFile));
}
