#include "Unit1.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "ErrorReport.h"
#include "ProgramFiles.h"
#include "QtText.h"
#include "ScriptedReplies.h"
#include "ScriptedServer.h"
#include "TempDir.h"
#include "Window.h"

using namespace std::chrono_literals;

// Servers that answer the send command badly, on port 80 of a loopback of the test's own
// network namespace. Each send ends silently, within the client's time-outs, with the response
// file either untouched or holding the whole body of the reply; the next send then works.
namespace {

template <class Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The window with a request file and an earlier reply, and the client's time-outs short.
struct ServedWindow : Window {
    ServedWindow()
    {
        dir.Write(kRequestFile, "<methodCall/>");
        dir.Write(kResponseFile, kOldResponse);
        form.IdHTTP1->ConnectTimeout = 2s;
        form.IdHTTP1->ReadTimeout = 300ms;
        form.IdHTTP1->ExchangeTimeout = 2s;
    }

    // Presses Button2 with a server on port 80 that gives reply; the error report, if any.
    std::optional<ErrorReport> SendTo(const ScriptedReply& reply)
    {
        const ScriptedServer server({reply}, 80);
        return Send();
    }

    // A sound reply after whatever came before is saved and shown.
    void ExpectTheNextSendWorks()
    {
        EXPECT_FALSE(SendTo(replies::Ok(replies::Xml)));
        EXPECT_EQ(dir.Read(kResponseFile), replies::Xml);
        EXPECT_NE(form.Memo1->Text(), u"");
    }
};

ScriptedReply Raw(std::string bytes, ScriptedReply::Then then = ScriptedReply::Then::Close)
{
    return {std::move(bytes), then};
}

// A head that promises a long body, then one byte of it every interval, forever.
ScriptedReply TrickledBody(std::chrono::milliseconds interval)
{
    return {"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n<a>", ScriptedReply::Then::KeepOpen, interval};
}

ScriptedReply ContinueWithoutEnd()
{
    ScriptedReply reply{"", ScriptedReply::Then::KeepOpen};
    for (int i = 0; i < 10000; ++i)
        reply.bytes += "HTTP/1.1 100 Continue\r\n\r\n";
    return reply;
}

struct ReplyCase {
    const char* name;
    ScriptedReply reply;
};

class HostileReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(HostileReply, FailsSilentlyAndLeavesTheResponseFile)
{
    ServedWindow window;
    EXPECT_FALSE(window.SendTo(GetParam().reply));
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_EQ(window.dir.Read(kResponseFile), kOldResponse);
    window.ExpectTheNextSendWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileReply,
    testing::Values(
        ReplyCase{"HeaderOfMegabytes", replies::HugeHeader()},
        ReplyCase{"LengthBeyondTheBodyThenClose", Raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<methodResponse/>")},
        ReplyCase{"NegativeLength", Raw("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n<methodResponse/>")},
        ReplyCase{"OverflowingLength", Raw("HTTP/1.1 200 OK\r\nContent-Length: 184467440737095516160\r\n\r\n<methodResponse/>")},
        ReplyCase{"OverflowingChunkSize",
                  Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffff1\r\n<methodResponse/>\r\n0\r\n\r\n")},
        ReplyCase{"BodyByteEveryFewSeconds", TrickledBody(3s)},
        ReplyCase{"BodyTrickleOutlastsTheExchange", TrickledBody(50ms)},
        ReplyCase{"ContinueWithoutEnd", ContinueWithoutEnd()}),
    [](const auto& info) { return std::string(info.param.name); });

// Peak resident memory of this process, in bytes.
std::size_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

TEST(LargeReply, IsSavedWholeAndShownWithMemoryInProportion)
{
    // A valid document of 300 MB: one member whose text is a long run of one letter.
    const std::string head = "<methodResponse><params><param><value><array><data><value><struct><member><name>town</name><value><string>";
    const std::string tail = "</string></value></member></struct></value></data></array></value></param></params></methodResponse>";
    const std::string body = head + std::string(300u << 20, 'x') + tail;
    ServedWindow window;
    window.form.IdHTTP1->ExchangeTimeout = 60s;
    EXPECT_FALSE(window.SendTo(replies::Ok(body)));
    EXPECT_TRUE(window.dir.Read(kResponseFile) == body);
    // A line that long is more than the text area shows, so nothing is.
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    // The test's four copies of the reply, then the client's buffer, the document and its
    // serialisation in UTF-16: a dozen times the body at most, however the reply arrives.
    EXPECT_LT(PeakResident(), 12 * body.size());
    window.ExpectTheNextSendWorks();
}

TEST(ResponseFileIsADirectory, SendFailsSilentlyAndTheDirectoryStays)
{
    ServedWindow window;
    std::filesystem::remove(window.dir / kResponseFile);
    std::filesystem::create_directory(window.dir / kResponseFile);
    EXPECT_FALSE(window.SendTo(replies::Ok(replies::Xml)));
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_TRUE(std::filesystem::is_directory(window.dir / kResponseFile));
    std::filesystem::remove(window.dir / kResponseFile);
    window.ExpectTheNextSendWorks();
}

// Removes a file as soon as it is written (closed by a writer or renamed into place), from a thread of its own, while the send goes on.
class RemoveWhenWritten {
public:
    explicit RemoveWhenWritten(const std::filesystem::path& file) : fd_(::inotify_init1(IN_CLOEXEC))
    {
        ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
        thread_ = std::thread([this, file] {
            alignas(inotify_event) char events[4096];
            for (;;) {
                // A send that never writes the file lets the thread go after a while.
                pollfd ready{fd_, POLLIN, 0};
                if (::poll(&ready, 1, 10000) <= 0)
                    return;
                const ssize_t got = ::read(fd_, events, sizeof events);
                if (got <= 0)
                    return;
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && file.filename() == event->name) {
                        std::filesystem::remove(file);
                        return;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        });
    }
    RemoveWhenWritten(const RemoveWhenWritten&) = delete;
    RemoveWhenWritten& operator=(const RemoveWhenWritten&) = delete;
    ~RemoveWhenWritten() { thread_.join(); ::close(fd_); }

private:
    int fd_;
    std::thread thread_;
};

TEST(ResponseFileVanishing, BetweenSaveAndLoadEndsTheSendSilently)
{
    ServedWindow window;
    std::optional<ErrorReport> report;
    {
        const RemoveWhenWritten remover(window.dir / kResponseFile);
        report = window.SendTo(replies::Ok(replies::Xml));
    }
    EXPECT_FALSE(report);
    EXPECT_FALSE(std::filesystem::exists(window.dir / kResponseFile));
    // Either the load came first and the reply is shown, or the file had gone and nothing is.
    window.dir.Write("expected.xml", replies::Xml);
    const UnicodeString memo = window.form.Memo1->Text();
    EXPECT_TRUE(memo == u"" || memo == XmlOf(window.dir / "expected.xml")) << ToUtf8(memo);
    window.ExpectTheNextSendWorks();
}

}  // namespace
