#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/Unit1.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "tests/hardening/TownReply.h"
#include "tests/hardening/UnreadableFiles.h"
#include "tests/net/ScriptedReplies.h"
#include "tests/net/ScriptedServer.h"
#include "tests/support/Descriptor.h"
#include "tests/support/NamedRow.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/ServedWindow.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WithoutPermissionOverride.h"
#include "tests/vcl/ErrorReport.h"
#include "vcl/LineTooLong.h"
#include "vcl/QtText.h"

using namespace std::chrono_literals;

// Servers that answer the send command badly, on port 80 of a loopback of the test's own
// network namespace. Each send ends silently, within the client's time-outs, with the response
// file either untouched or holding the whole body of the reply; the next send then works.
namespace {

using test_support::PrintTo;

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
    EXPECT_EQ(window.dir.Read(ResponseFile), OldResponse);
    window.ExpectTheNextSendWorks();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileReply,
    testing::Values(ReplyCase{"HeaderOfMegabytes", replies::HugeHeader()},
        ReplyCase{
            "LengthBeyondTheBodyThenClose", Raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<methodResponse/>")},
        ReplyCase{"NegativeLength", Raw("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n<methodResponse/>")},
        ReplyCase{"OverflowingLength",
            Raw("HTTP/1.1 200 OK\r\nContent-Length: 184467440737095516160\r\n\r\n<methodResponse/>")},
        ReplyCase{"OverflowingChunkSize",
            Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: "
                "chunked\r\n\r\nfffffffffffffffff1\r\n<methodResponse/>\r\n0\r\n\r\n")},
        ReplyCase{"BodyByteEveryFewSeconds", TrickledBody(3s)},
        ReplyCase{"BodyTrickleOutlastsTheExchange", TrickledBody(50ms)},
        ReplyCase{"ContinueWithoutEnd", ContinueWithoutEnd()}),
    test_support::RowName);

// Peak resident memory of this process, in bytes.
std::size_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

TEST(LargeReply, WithALineTooLongToShowIsSavedWholeAndTheUserToldWhy)
{
    const std::string body = TownReply("", std::string(5u << 20, 'x'));
    ServedWindow window;
    const std::optional<ErrorReport> report = window.SendTo(replies::Ok(body));
    EXPECT_TRUE(window.dir.Read(ResponseFile) == body);
    // A line that long is more than the text area shows, so nothing is, and the user is told why.
    ASSERT_TRUE(report);
    EXPECT_EQ(vcl::ToUnicodeString(report->text), vcl::ELineTooLong().Message());
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    window.ExpectTheNextSendWorks();
}

TEST(LargeReply, OfHundredsOfMegabytesIsSavedWholeWithMemoryInProportion)
{
    const std::string body = TownReply("", std::string(300u << 20, 'x'));
    ServedWindow window;
    window.form.IdHTTP1->ExchangeTimeout = 60s;
    const std::optional<ErrorReport> report = window.SendTo(replies::Ok(body));
    EXPECT_TRUE(window.dir.Read(ResponseFile) == body);
    // A text of over 10,000,000 bytes is past what the XML parser takes: the reply is not
    // shown, silently, as any reply that does not load.
    EXPECT_FALSE(report);
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    // The test's four copies of the reply and the client's buffers come to about eight times
    // the body; the parser holds a chunk of the file at a time, not a copy of it.
    EXPECT_LT(PeakResident(), 9 * body.size());
    window.ExpectTheNextSendWorks();
}

// Resident memory of this process now, in bytes.
std::size_t Resident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Starts the peak of resident memory afresh from what is resident now.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// 64 KiB of body, as the endless replies repeat it: plain bytes, or one chunk.
const std::string Block(64 * 1024, 'x');

ScriptedReply Endless(std::string head, std::string repeated)
{
    ScriptedReply reply{std::move(head), ScriptedReply::Then::Close};
    reply.repeated = std::move(repeated);
    return reply;
}

class EndlessBody : public testing::TestWithParam<ReplyCase> {};

// A body that never ends meets the bound of 1 GiB in every framing: the send fails as any
// failed exchange does, holding little more than the bound meanwhile and nothing after it.
TEST_P(EndlessBody, FailsAtTheBoundAndGivesItsMemoryBack)
{
    ServedWindow window;
    window.form.IdHTTP1->ExchangeTimeout = 60s;
    ResetPeakResident();
    const std::size_t idle = Resident();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(window.SendTo(GetParam().reply));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_LE(PeakResident(), idle + (std::size_t{12} << 27)) << "1.2 GiB above idle at most";
    EXPECT_LE(Resident(), idle + (std::size_t{64} << 20));
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_EQ(window.dir.Read(ResponseFile), OldResponse);
    window.ExpectTheNextSendWorks();
}

INSTANTIATE_TEST_SUITE_P(LargeReply, EndlessBody,
    testing::Values(ReplyCase{"UntilClose", Endless("HTTP/1.0 200 OK\r\n\r\n", Block)},
        ReplyCase{
            "Chunked", Endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "10000\r\n" + Block + "\r\n")},
        ReplyCase{"FalseHugeLength", Endless("HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\n", Block)},
        ReplyCase{"LengthJustOverTheBound", Endless("HTTP/1.1 200 OK\r\nContent-Length: 1073741825\r\n\r\n", Block)},
        ReplyCase{"FailedReplyUntilClose", Endless("HTTP/1.0 500 Oops\r\n\r\n", Block)}),
    test_support::RowName);

TEST(ResponseFileIsADirectory, SendFailsSilentlyAndTheDirectoryStays)
{
    ServedWindow window;
    std::filesystem::remove(window.dir / ResponseFile);
    std::filesystem::create_directory(window.dir / ResponseFile);
    EXPECT_FALSE(window.SendTo(replies::Ok(replies::XML)));
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_TRUE(std::filesystem::is_directory(window.dir / ResponseFile));
    std::filesystem::remove(window.dir / ResponseFile);
    window.ExpectTheNextSendWorks();
}

// Removes a file as soon as it is written (closed by a writer or renamed into place), from a thread of its own, while
// the send goes on.
class RemoveWhenWritten {
public:
    explicit RemoveWhenWritten(const std::filesystem::path& file) : fd_(::inotify_init1(IN_CLOEXEC))
    {
        ::inotify_add_watch(fd_.get(), file.parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
        thread_ = std::thread([this, file] {
            alignas(inotify_event) char events[4096];
            for (;;) {
                // A send that never writes the file lets the thread go after a while.
                pollfd ready{fd_.get(), POLLIN, 0};
                if (::poll(&ready, 1, 10000) <= 0)
                    return;
                const ssize_t got = ::read(fd_.get(), events, sizeof events);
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
    ~RemoveWhenWritten() { thread_.join(); }

private:
    Descriptor fd_;
    std::thread thread_;
};

TEST(ResponseFileVanishing, BetweenSaveAndLoadEndsTheSendSilently)
{
    ServedWindow window;
    std::optional<ErrorReport> report;
    {
        const RemoveWhenWritten remover(window.dir / ResponseFile);
        report = window.SendTo(replies::Ok(replies::XML));
    }
    EXPECT_FALSE(report);
    EXPECT_FALSE(std::filesystem::exists(window.dir / ResponseFile));
    // Either the load came first and the reply is shown, or the file had gone and nothing is.
    window.dir.Write("expected.xml", replies::XML);
    const UnicodeString memo = window.form.Memo1->Text();
    EXPECT_TRUE(memo == u"" || memo == XMLOf(window.dir / "expected.xml")) << rtl::ToUtf8(memo);
    window.ExpectTheNextSendWorks();
}

// A request file no command may read: the send reports it as unreadable, connects nowhere and
// leaves the response file.
class UnreadableRequest : public testing::TestWithParam<UnreadableFile> {};

TEST_P(UnreadableRequest, IsReportedBeforeAnyConnection)
{
    ServedWindow window;
    std::filesystem::remove(window.dir / RequestFile);
    GetParam().make(window.dir / RequestFile);
    const std::optional<ErrorReport> report = window.SendTo(replies::Ok(replies::XML));
    ASSERT_TRUE(report);
    EXPECT_EQ(vcl::ToUnicodeString(report->text),
        EFOpenError(rtl::FromUtf8((window.dir / RequestFile).string()), SysErrorMessage(GetParam().reason)).Message());
    EXPECT_TRUE(window.server->Requests().empty());
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_EQ(window.dir.Read(ResponseFile), OldResponse);
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableRequest, testing::ValuesIn(UnreadableFiles()), test_support::RowName);

// What stands at the response file's name when a sound reply comes, beside "elsewhere.xml",
// which the send must never change. A link is replaced by the
// reply itself and what it named stays as it was; anything else that cannot be written today
// stays as it is and the send ends silently. Nothing is left beside it either way.
struct ResponseFileCase {
    const char* name;
    std::function<void(const TempDir&)> make;
    bool replaced;
    bool inPlace = false;  // written into the file itself, since the folder lets no new file stand beside it
};

ino_t InodeOf(const std::filesystem::path& file)
{
    struct stat info {};
    ::lstat(file.c_str(), &info);
    return info.st_ino;
}

class ResponseFileInPlace : public testing::TestWithParam<ResponseFileCase> {};

TEST_P(ResponseFileInPlace, IsReplacedOnlyWhenItIsALinkOrAWritableFile)
{
    ServedWindow window;
    const std::filesystem::path file = window.dir / ResponseFile;
    std::filesystem::remove(file);
    window.dir.Write("elsewhere.xml", "<elsewhere/>");
    GetParam().make(window.dir);
    const auto type = std::filesystem::symlink_status(file).type();
    const ino_t inode = InodeOf(file);
    const std::size_t entries = EntriesIn(window.dir.path());
    std::optional<ErrorReport> report;
    {
        const WithoutPermissionOverride asAnyUser;
        report = window.SendTo(replies::Ok(replies::XML));
    }
    EXPECT_FALSE(report);
    EXPECT_EQ(EntriesIn(window.dir.path()), entries);
    EXPECT_EQ(window.dir.Read("elsewhere.xml"), "<elsewhere/>");
    if (GetParam().replaced) {
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), std::filesystem::file_type::regular);
        EXPECT_EQ(window.dir.Read(ResponseFile), replies::XML);
        EXPECT_EQ(window.form.Memo1->Text(), XMLOf(file));
        EXPECT_EQ(InodeOf(file) == inode, GetParam().inPlace);
    } else {
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);
        if (type == std::filesystem::file_type::regular) {
            EXPECT_EQ(window.dir.Read(ResponseFile), OldResponse);
        }
        EXPECT_EQ(window.form.Memo1->Text(), u"");
    }

    std::filesystem::permissions(window.dir.path(), std::filesystem::perms::owner_all);
    std::filesystem::remove(file);
    window.ExpectTheNextSendWorks();
}

INSTANTIATE_TEST_SUITE_P(Table, ResponseFileInPlace,
    testing::Values(
        ResponseFileCase{"LinkToAFileElsewhere",
            [](const TempDir& d) { std::filesystem::create_symlink("elsewhere.xml", d / ResponseFile); }, true},
        ResponseFileCase{"LinkToAReadOnlyFile",
            [](const TempDir& d) {
                std::filesystem::permissions(d / "elsewhere.xml", std::filesystem::perms::owner_read);
                std::filesystem::create_symlink("elsewhere.xml", d / ResponseFile);
            },
            true},
        ResponseFileCase{"LinkToDevZero",
            [](const TempDir& d) { std::filesystem::create_symlink("/dev/zero", d / ResponseFile); }, true},
        ResponseFileCase{"ReadOnlyFile",
            [](const TempDir& d) {
                d.Write(ResponseFile, OldResponse);
                std::filesystem::permissions(d / ResponseFile, std::filesystem::perms::owner_read);
            },
            false},
        ResponseFileCase{"WritableFile", [](const TempDir& d) { d.Write(ResponseFile, OldResponse); }, true},
        ResponseFileCase{"WritableFileInAFolderOfMode0555",
            [](const TempDir& d) {
                d.Write(ResponseFile, OldResponse);
                std::filesystem::permissions(d.path(), static_cast<std::filesystem::perms>(0555));
            },
            true, true},
        ResponseFileCase{"ReadOnlyFileInAFolderOfMode0555",
            [](const TempDir& d) {
                d.Write(ResponseFile, OldResponse);
                std::filesystem::permissions(d / ResponseFile, std::filesystem::perms::owner_read);
                std::filesystem::permissions(d.path(), static_cast<std::filesystem::perms>(0555));
            },
            false},
        ResponseFileCase{"Fifo", [](const TempDir& d) { MakeFifo(d / ResponseFile); }, false},
        ResponseFileCase{"Socket", [](const TempDir& d) { MakeSocket(d / ResponseFile); }, false}),
    test_support::RowName);

// A tmpfs of a few pages at a new folder, for the scope: a write beyond it fails as on a full
// disk. The test runs in a mount namespace of its own (unshare -m), so nothing outlives it.
class SmallDisk {
public:
    explicit SmallDisk(std::filesystem::path at) : at_(std::move(at))
    {
        std::filesystem::create_directory(at_);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            throw std::runtime_error("cannot mount a tmpfs at " + at_.string());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() { ::umount2(at_.c_str(), MNT_DETACH); }

    const std::filesystem::path& path() const noexcept { return at_; }

private:
    std::filesystem::path at_;
};

TEST(DiskFull, WhileTheReplyIsSavedTheResponseFileKeepsTheWholeEarlierReply)
{
    ServedWindow window;
    const SmallDisk disk(window.dir / "disk");
    const CurrentDirectory onDisk(disk.path());
    WriteFile(RequestFile, "<methodCall/>");
    WriteFile(ResponseFile, OldResponse);
    const std::string tooLarge = "<methodResponse>" + std::string(256 * 1024, 'x') + "</methodResponse>";

    EXPECT_FALSE(window.SendTo(replies::Ok(tooLarge)));
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    EXPECT_EQ(ReadFile(ResponseFile), OldResponse);
    EXPECT_EQ(EntriesIn(disk.path()), 2u);

    EXPECT_FALSE(window.SendTo(replies::Ok(replies::XML)));
    EXPECT_EQ(ReadFile(ResponseFile), replies::XML);
    EXPECT_EQ(window.form.Memo1->Text(), XMLOf(disk.path() / ResponseFile));
}

}  // namespace
