#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

#include "app/Unit1.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "tests/net/ScriptedReplies.h"
#include "tests/net/ScriptedServer.h"
#include "tests/support/NamedRow.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/ServedWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/WithoutPermissionOverride.h"
#include "tests/vcl/ErrorReport.h"
#include "vcl/LineLength.h"
#include "vcl/LineTooLong.h"
#include "vcl/QtText.h"
#include "vcl/Screen.h"

// These tests need port 80 on loopback: they run in a network namespace of their own. How a
// reply's bytes decide the outcome is read from bytes (tests/net/ReadReplyTest.cpp), and what
// needs a socket over one (tests/net/IdHTTPTest.cpp); here, what the window makes of each kind
// of outcome: the response file written or left, and the memo.
namespace {

struct SendCase {
    const char* name;
    ScriptedReply reply;
    std::optional<std::string> saved;  // the response file afterwards; nullopt: left as it was
    bool shown;  // Memo1 shows the saved reply as XML
};

using test_support::PrintTo;

class Send : public testing::TestWithParam<SendCase> {};

TEST_P(Send, SavesAndShowsOnlyWhatSucceeds)
{
    ServedWindow window;
    EXPECT_FALSE(window.SendTo(GetParam().reply));
    const std::string expectedFile = GetParam().saved.value_or(std::string(OldResponse));
    EXPECT_EQ(window.dir.Read(ResponseFile), expectedFile);
    EXPECT_EQ(window.form.Memo1->Text(), GetParam().shown ? XMLOf(window.dir / ResponseFile) : u"");
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(window.server->Requests().size(), 1u);
}

// One row for each kind of outcome; every reply of each kind is classified in ReadReplyTest.
INSTANTIATE_TEST_SUITE_P(Replies, Send,
    testing::Values(SendCase{"OkXML", replies::Ok(replies::XML), std::string(replies::XML), true},
        SendCase{"NoContent", replies::NoContent(), "", false},
        SendCase{"OkNotXML", replies::Ok("<html>error page"), "<html>error page", false},
        SendCase{"ServerErrorXML", replies::ServerErrorXML(), std::nullopt, false},
        SendCase{"ResetBeforeStatusLine", replies::ResetBeforeStatusLine(), std::nullopt, false},
        SendCase{"Silent", replies::Silent(), std::nullopt, false}),
    test_support::RowName);

TEST(SendWithoutRequestFile, ReportsTheFullPathAndConnectsNowhere)
{
    ServedWindow window(std::nullopt);
    const std::optional<ErrorReport> report = window.SendTo(replies::Ok(replies::XML));
    ASSERT_TRUE(report);
    const UnicodeString path = ExpandFileName(rtl::FromUtf8(RequestFile));
    EXPECT_EQ(vcl::ToUnicodeString(report->text), EFOpenError(path, SysErrorMessage(ENOENT)).Message());
    EXPECT_EQ(report->icon, QMessageBox::Critical);
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    EXPECT_TRUE(window.server->Requests().empty());
    EXPECT_EQ(window.dir.Read(ResponseFile), OldResponse);
}

TEST(SendOverAChangedResponse, SavesTheNewReplyNotTheHeldDocument)
{
    ServedWindow window;
    window.form.XMLDocument1->LoadFromFile(rtl::FromUtf8(ResponseFile));
    window.form.XMLDocument1->DocumentElement()->ChildNodes()->Nodes(u"created");
    ASSERT_TRUE(window.form.XMLDocument1->Modified());
    EXPECT_FALSE(window.SendTo(replies::Ok(replies::XML)));
    EXPECT_EQ(window.dir.Read(ResponseFile), replies::XML);
    EXPECT_EQ(window.form.Memo1->Text(), XMLOf(window.dir / ResponseFile));
}

// The document a prepare left changed, when its save failed, is written back before the reply
// is loaded where its file can be written; where not, its changes are dropped, not the reply.
struct FailedSaveCase {
    const char* name;
    bool writableAgain;  // the request file, before the send
};

class SendAfterAFailedPrepareSave : public testing::TestWithParam<FailedSaveCase> {};

TEST_P(SendAfterAFailedPrepareSave, ShowsTheReplyAndWritesTheRequestBackOnlyWhereItCan)
{
    const std::string original = ReadFile(REQUEST_TEMPLATE);
    ServedWindow window(original);
    std::filesystem::permissions(window.dir / RequestFile, std::filesystem::perms::owner_read);
    const WithoutPermissionOverride asAnyUser;
    ASSERT_TRUE(window.Prepare(u"1234567"));
    ASSERT_TRUE(window.form.XMLDocument1->Modified());
    if (GetParam().writableAgain)
        std::filesystem::permissions(
            window.dir / RequestFile, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    EXPECT_FALSE(window.SendTo(replies::Ok(replies::XML)));
    EXPECT_EQ(window.dir.Read(ResponseFile), replies::XML);
    EXPECT_EQ(window.form.Memo1->Text(), XMLOf(window.dir / ResponseFile));
    EXPECT_EQ(window.form.XMLDocument1->FileName(), rtl::FromUtf8(ResponseFile));
    EXPECT_FALSE(window.form.XMLDocument1->Modified());
    const std::string request = window.dir.Read(RequestFile);
    if (GetParam().writableAgain)
        EXPECT_NE(request.find("<string>1234567</string>"), std::string::npos) << request;
    else
        EXPECT_EQ(request, original);
}

INSTANTIATE_TEST_SUITE_P(Table, SendAfterAFailedPrepareSave,
    testing::Values(
        FailedSaveCase{"RequestFileStillReadOnly", false}, FailedSaveCase{"RequestFileWritableAgain", true}),
    test_support::RowName);

// A reply on one line longer than the memo can lay out is saved and held, and the user is told
// why the memo stays empty.
TEST(SendOfAReplyWithALineTooLong, SavesItAndReportsWhyNothingIsShown)
{
    const std::string body = "<a>" + std::string(static_cast<std::size_t>(vcl::MaxShownLineUnits), 'x') + "</a>";
    ServedWindow window;
    const std::optional<ErrorReport> report = window.SendTo(replies::Ok(body));
    ASSERT_TRUE(report);
    EXPECT_EQ(vcl::ToUnicodeString(report->text), vcl::ELineTooLong().Message());
    EXPECT_EQ(report->icon, QMessageBox::Critical);
    EXPECT_EQ(window.dir.Read(ResponseFile), body);
    EXPECT_EQ(window.form.XMLDocument1->FileName(), rtl::FromUtf8(ResponseFile));
    EXPECT_TRUE(window.form.XMLDocument1->Active());
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST(PrepareThenSend, PostsThePreparedFileAndSavesTheServersBody)
{
    ServedWindow window(ReadFile(REQUEST_TEMPLATE));
    EXPECT_FALSE(ReportShownBy([&] { window.form.Button1->click(); }));
    const std::string prepared = window.dir.Read(RequestFile);
    EXPECT_FALSE(window.SendTo(replies::Ok(replies::XML)));
    EXPECT_EQ(window.dir.Read(ResponseFile), replies::XML);
    ASSERT_EQ(window.server->Requests().size(), 1u);
    const std::string request = window.server->Requests()[0];
    EXPECT_TRUE(request.starts_with("POST /service/xmlrpc/ HTTP/1.0\r\n")) << request;
    EXPECT_NE(request.find("\r\nHost: " LOOKUP_HOST "\r\n"), std::string::npos) << request;
    EXPECT_TRUE(request.ends_with("\r\n\r\n" + prepared)) << request;
}

TEST(TwoSends, OpenTwoConnectionsAndCarryTheCookie)
{
    ServedWindow window;
    const ScriptedServer& server = window.Serve({replies::Ok(
        replies::XML, "Set-Cookie: session=abc\r\nConnection: keep-alive\r\n", ScriptedReply::Then::KeepOpen)});
    EXPECT_FALSE(window.Send());
    EXPECT_FALSE(window.Send());
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.EarlierClosedAtAccept(), (std::vector<bool>{true, true}));
    EXPECT_NE(server.Requests()[1].find("\r\nCookie: session=abc\r\n"), std::string::npos);
}

}  // namespace
