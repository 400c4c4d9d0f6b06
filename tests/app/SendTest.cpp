#include "Unit1.h"
#include "NamedRow.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "ErrorReport.h"
#include "Exceptions.h"
#include "LineLength.h"
#include "ProgramFiles.h"
#include "QtText.h"
#include "ScriptedReplies.h"
#include "ScriptedServer.h"
#include "Screen.h"
#include "SysUtils.h"
#include "TempDir.h"
#include "Window.h"
#include "WithoutPermissionOverride.h"

// These tests need port 80 on loopback: they run in a network namespace of their own.
namespace {

// The window, a server on port 80 answering with reply, the given request file, if any, and
// an earlier reply in the response file.
struct ServedWindow : Window {
    ServedWindow(const ScriptedReply& reply, const std::optional<std::string>& request) : server({reply}, 80)
    {
        if (request)
            dir.Write(RequestFile, *request);
        dir.Write(ResponseFile, OldResponse);
        form.IdHTTP1->ReadTimeout = std::chrono::milliseconds(500);
        form.Memo1->SetText(u"stale");
        Screen().SetCursor(crHourGlass);
    }

    ScriptedServer server;
};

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
    ServedWindow window(GetParam().reply, "<methodCall/>");
    EXPECT_FALSE(window.Send());
    const std::string expectedFile = GetParam().saved.value_or(std::string(OldResponse));
    EXPECT_EQ(window.dir.Read(ResponseFile), expectedFile);
    EXPECT_EQ(window.form.Memo1->Text(), GetParam().shown ? XmlOf(window.dir / ResponseFile) : u"");
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(window.server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Replies, Send,
    testing::Values(SendCase{"OkXml", replies::Ok(replies::Xml), std::string(replies::Xml), true},
        SendCase{"Chunked", replies::OkChunkedWithTrailer(), "<a>chunked</a>", true},
        SendCase{"NoContent", replies::NoContent(), "", false},
        SendCase{"OkNotXml", replies::Ok("<html>error page"), "<html>error page", false},
        SendCase{"Found", replies::Found(), std::nullopt, false},
        SendCase{"OkWithLocation", replies::OkWithLocation(), std::nullopt, false},
        SendCase{"ServerErrorXml", replies::ServerErrorXml(), std::nullopt, false},
        SendCase{"Unauthorized", replies::Unauthorized(), std::nullopt, false},
        SendCase{"ResetBeforeStatusLine", replies::ResetBeforeStatusLine(), std::nullopt, false},
        SendCase{"Silent", replies::Silent(), std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendWithoutRequestFile, ReportsTheFullPathAndConnectsNowhere)
{
    ServedWindow window(replies::Ok(replies::Xml), std::nullopt);
    const std::optional<ErrorReport> report = window.Send();
    ASSERT_TRUE(report);
    const UnicodeString path = ExpandFileName(rtl::FromUtf8(RequestFile));
    EXPECT_EQ(vcl::ToUnicodeString(report->text), EFOpenError(path, SysErrorMessage(ENOENT)).Message());
    EXPECT_EQ(report->icon, QMessageBox::Critical);
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    EXPECT_TRUE(window.server.Requests().empty());
    EXPECT_EQ(window.dir.Read(ResponseFile), OldResponse);
}

TEST(SendOverAChangedResponse, SavesTheNewReplyNotTheHeldDocument)
{
    ServedWindow window(replies::Ok(replies::Xml), "<methodCall/>");
    window.form.XMLDocument1->LoadFromFile(rtl::FromUtf8(ResponseFile));
    window.form.XMLDocument1->DocumentElement()->ChildNodes()->Nodes(u"created");
    ASSERT_TRUE(window.form.XMLDocument1->Modified());
    EXPECT_FALSE(window.Send());
    EXPECT_EQ(window.dir.Read(ResponseFile), replies::Xml);
    EXPECT_EQ(window.form.Memo1->Text(), XmlOf(window.dir / ResponseFile));
}

// The document a prepare left changed, when its save failed, is written back before the reply
// is loaded where its file can be written; where not, its changes are dropped, not the reply.
TEST(SendAfterAFailedPrepareSave, ShowsTheReplyAndWritesTheRequestBackOnlyWhereItCan)
{
    const std::string Template = ReadFile(REQUEST_TEMPLATE);
    const struct {
        const char* name;
        bool writableAgain;
    } cases[] = {{"request file still read-only", false}, {"request file writable again", true}};
    for (const auto& c : cases) {
        ServedWindow window(replies::Ok(replies::Xml), Template);
        std::filesystem::permissions(window.dir / RequestFile, std::filesystem::perms::owner_read);
        const WithoutPermissionOverride asAnyUser;
        ASSERT_TRUE(window.Prepare(u"1234567")) << c.name;
        ASSERT_TRUE(window.form.XMLDocument1->Modified()) << c.name;
        if (c.writableAgain)
            std::filesystem::permissions(
                window.dir / RequestFile, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

        EXPECT_FALSE(window.Send()) << c.name;
        EXPECT_EQ(window.dir.Read(ResponseFile), replies::Xml) << c.name;
        EXPECT_EQ(window.form.Memo1->Text(), XmlOf(window.dir / ResponseFile)) << c.name;
        EXPECT_EQ(window.form.XMLDocument1->FileName(), rtl::FromUtf8(ResponseFile)) << c.name;
        EXPECT_FALSE(window.form.XMLDocument1->Modified()) << c.name;
        const std::string request = window.dir.Read(RequestFile);
        if (c.writableAgain)
            EXPECT_NE(request.find("<string>1234567</string>"), std::string::npos) << request;
        else
            EXPECT_EQ(request, Template);
    }
}

// A reply on one line longer than the memo can lay out is saved and held, and the user is told
// why the memo stays empty.
TEST(SendOfAReplyWithALineTooLong, SavesItAndReportsWhyNothingIsShown)
{
    const std::string body = "<a>" + std::string(static_cast<std::size_t>(vcl::LongestShownLine), 'x') + "</a>";
    ServedWindow window(replies::Ok(body), "<methodCall/>");
    const std::optional<ErrorReport> report = window.Send();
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
    ServedWindow window(replies::Ok(replies::Xml), ReadFile(REQUEST_TEMPLATE));
    EXPECT_FALSE(ReportShownBy([&] { window.form.Button1->click(); }));
    const std::string prepared = window.dir.Read(RequestFile);
    EXPECT_FALSE(window.Send());
    EXPECT_EQ(window.dir.Read(ResponseFile), replies::Xml);
    ASSERT_EQ(window.server.Requests().size(), 1u);
    const std::string request = window.server.Requests()[0];
    EXPECT_TRUE(request.starts_with("POST /service/xmlrpc/ HTTP/1.0\r\n")) << request;
    EXPECT_NE(request.find("\r\nHost: " LOOKUP_HOST "\r\n"), std::string::npos) << request;
    EXPECT_TRUE(request.ends_with("\r\n\r\n" + prepared)) << request;
}

TEST(TwoSends, OpenTwoConnectionsAndCarryTheCookie)
{
    ServedWindow window(replies::Ok(replies::Xml, "Set-Cookie: session=abc\r\nConnection: keep-alive\r\n",
                            ScriptedReply::Then::KeepOpen),
        "<methodCall/>");
    EXPECT_FALSE(window.Send());
    EXPECT_FALSE(window.Send());
    ASSERT_EQ(window.server.Requests().size(), 2u);
    EXPECT_EQ(window.server.EarlierClosedAtAccept(), (std::vector<bool>{true, true}));
    EXPECT_NE(window.server.Requests()[1].find("\r\nCookie: session=abc\r\n"), std::string::npos);
}

}  // namespace
