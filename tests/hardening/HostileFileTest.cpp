/*
 * Puts malformed, huge or unusual files where the window's two commands expect theirs, presses the
 * button, and checks the report, the memo and what is left on disk. A Command selects both the
 * button, in Run, and the file, in FileOf, so the two must agree. HostileFile takes its contents
 * from a table, while UnreadableFileMet crosses kinds of unreadable file with both commands. Both
 * tests then put a sound file in place and run the same command in the same window, to show that a
 * failure leaves nothing behind that blocks the next run.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "app/Unit1.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "tests/hardening/TownReply.h"
#include "tests/hardening/UnreadableFiles.h"
#include "tests/support/EntityBomb.h"
#include "tests/support/MadeOnUse.h"
#include "tests/support/NamedRow.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/Window.h"
#include "tests/vcl/ErrorReport.h"
#include "vcl/QtText.h"

// Request templates and response files the program did not write, through the prepare and
// show-result commands: each ends in a listing or an error report, reads no other file, and
// leaves the file as it was.
namespace {

// A marker that none of the prepared inputs contains, so finding it in the memo or the file means
// that secret.txt was read.
constexpr const char* Secret = "TOPSECRET";

// The prolog goes before the root, so it can carry a DOCTYPE. The method name is inserted
// unescaped, which keeps "&x;" an entity reference. The empty string element is where the prepare
// command puts the postcode.
std::string Template(const std::string& prolog, const std::string& methodName)
{
    return prolog + "<methodCall><methodName>" + methodName
        + "</methodName><params><param><value><string/>"
          "</value></param></params></methodCall>";
}

// One entity of 64 KiB named 20000 times: a 1.3 GB text if every reference were expanded.
std::pair<std::string, std::string> QuadraticBlowUp()
{
    std::string references;
    for (int i = 0; i < 20000; ++i)
        references += "&big;";
    // The DOCTYPE comes first and the text second. The document stays small, about 165 KB: 65,536
    // bytes of entity and 20,000 references of five bytes each.
    return {"<!DOCTYPE methodResponse [<!ENTITY big \"" + std::string(64 * 1024, 'x') + "\">]>", references};
}

std::string DeeplyNested()
{
    constexpr int Depth = 1000000;
    std::string xml = "<methodResponse>";
    // Three bytes of start tag and four of end tag for each level, 7,000,000 in all. The tags are
    // balanced, so depth is the only thing unusual about the document.
    xml.reserve(xml.size() + Depth * 7);
    for (int i = 0; i < Depth; ++i)
        xml += "<a>";
    for (int i = 0; i < Depth; ++i)
        xml += "</a>";
    return xml + "</methodResponse>";
}

// Writes the low byte of each unit first and adds no byte order mark. For example, 内 is the unit
// 0x5185 and becomes the bytes 85 51.
std::string Utf16LE(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

using test_support::PrintTo;

enum class Command { Prepare, ShowResult };

struct FileCase {
    const char* name;
    Command command;
    // A row can give the bytes themselves or a function that builds them, as the rows with
    // DeeplyNested do.
    test_support::MadeOnUse<std::optional<std::string>> bytes;  // nullopt: the file is a directory
    bool reported;  // the command ends in the default error report
    // Compared in full; the reported rows expect it to be empty.
    UnicodeString memo;  // Memo1's text afterwards
};

// The window, its directory also holding a file no document may read.
struct GuardedWindow : Window {
    // Lies beside the request and response files, where the relative name in the DOCTYPE of the
    // external entity rows points.
    GuardedWindow() { dir.Write("secret.txt", Secret); }

    // Gives the error report if the command ended in one, and nothing if it succeeded.
    std::optional<ErrorReport> Run(Command command)
    {
        return Press(command == Command::Prepare ? *form.Button1 : *form.Button3);
    }
};

const char* FileOf(Command command) { return command == Command::Prepare ? RequestFile : ResponseFile; }

class HostileFile : public testing::TestWithParam<FileCase> {};

TEST_P(HostileFile, EndsAsExpectedLeavesTheFileAndTheWindowWorks)
{
    GuardedWindow window;
    const FileCase& row = GetParam();
    const char* file = FileOf(row.command);
    const std::optional<std::string>& bytes = *row.bytes;
    if (bytes)
        window.dir.Write(file, *bytes);
    else
        std::filesystem::create_directory(window.dir / file);

    const std::optional<ErrorReport> report = window.Run(row.command);
    EXPECT_EQ(report.has_value(), row.reported) << (report ? rtl::ToUtf8(vcl::ToUnicodeString(report->text)) : "");
    const UnicodeString memo = window.form.Memo1->Text();
    EXPECT_EQ(memo, row.memo);
    EXPECT_EQ(rtl::ToUtf8(memo).find(Secret), std::string::npos);

    // Whatever the component still holds is written back, if at all, when it is closed.
    window.form.XMLDocument1->SetActive(false);
    if (bytes) {
        const std::string after = window.dir.Read(file);
        EXPECT_EQ(after.find(Secret), std::string::npos);
        // A prepare that succeeds may store the filled template, so equal bytes are asked for only
        // where the command was reported.
        if (row.reported) {
            EXPECT_EQ(after, *bytes);
        }
    }
    // Works both ways: a directory must still be one, and a file must not have become one.
    EXPECT_EQ(std::filesystem::is_directory(window.dir / file), !bytes);

    // The next command on a sound file works as ever.
    std::filesystem::remove_all(window.dir / file);
    // The path had to be cleared with remove_all, since it may be a directory, and a file cannot
    // be written under that name while it stands.
    window.dir.Write(file, row.command == Command::Prepare ? Template("", "m") : TownReply("", "ok"));
    EXPECT_FALSE(window.Run(row.command));
    EXPECT_NE(window.form.Memo1->Text(), u"");
}

// The DOCTYPE has to name the root element, so replies and calls each get their own version of the
// same external entity.
const std::string External = "<!DOCTYPE methodResponse [<!ENTITY x SYSTEM \"secret.txt\">]>";
const std::string ExternalCall = "<!DOCTYPE methodCall [<!ENTITY x SYSTEM \"secret.txt\">]>";
// The reply is turned from UTF-8 into UTF-16 units before it is split into bytes. Only the
// declaration names the encoding, as no byte order mark comes first.
const std::string Utf16Reply
    = Utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + rtl::FromUtf8(TownReply("", "内神田")));

// The same external entity ends in two ways. The reply's listing needs the text, so the command is
// reported; the template is only filled and shown, so "&x;" stays in the memo as a reference. In
// the one listing that succeeds, the name is padded to 18 columns and followed by two spaces.
INSTANTIATE_TEST_SUITE_P(Table, HostileFile,
    testing::Values(
        FileCase{"ExternalEntityInReplyStaysUnread", Command::ShowResult, TownReply(External, "&x;"), true, u""},
        FileCase{"ExternalEntityInTemplateStaysUnread", Command::Prepare, Template(ExternalCall, "&x;"), false,
            u"<?xml version=\"1.0\"?>\r\n<!DOCTYPE methodCall [\r\n<!ENTITY x SYSTEM "
            u"\"secret.txt\">\r\n]>\r\n<methodCall><methodName>&x;</methodName>"
            u"<params><param><value><string>1010047</string></value></param></params></methodCall>\r\n"},
        FileCase{"BillionLaughsRefused", Command::ShowResult, TownReply(EntityBombDoctype("methodResponse"), "&l9;"),
            true, u""},
        FileCase{"QuadraticBlowUpNotExpanded", Command::ShowResult,
            [] {
                const auto [dtd, text] = QuadraticBlowUp();
                return TownReply(dtd, text);
            },
            true, u""},
        FileCase{"MillionDeepRefused", Command::ShowResult, DeeplyNested, true, u""},
        FileCase{"MillionDeepTemplateRefused", Command::Prepare, DeeplyNested, true, u""},
        FileCase{"InvalidUtf8Refused", Command::ShowResult,
            TownReply("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC3\x28\xFF"), true, u""},
        FileCase{"InvalidShiftJisRefused", Command::ShowResult,
            TownReply("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", "\x81\x20\xA0\xFD"), true, u""},
        FileCase{"Utf16WithoutByteOrderMarkListed", Command::ShowResult, Utf16Reply, false,
            u"town" + UnicodeString(14, u' ') + u"  内神田\r\n"},
        FileCase{"ReplyFileIsADirectory", Command::ShowResult, std::nullopt, true, u""},
        FileCase{"TemplateFileIsADirectory", Command::Prepare, std::nullopt, true, u""}),
    test_support::RowName);

// A FIFO, socket, device or oversized file in place of either file: the command reports it
// with the message an unreadable file gets, without waiting or reading, and leaves it as it is.
class UnreadableFileMet : public testing::TestWithParam<std::tuple<UnreadableFile, Command>> {};

TEST_P(UnreadableFileMet, IsReportedAsUnreadableAndLeftAsItIs)
{
    GuardedWindow window;
    const auto& [kind, command] = GetParam();
    const std::filesystem::path file = window.dir / FileOf(command);
    kind.make(file);
    // Looks at the entry itself without opening it, so a FIFO cannot block the test here or in the
    // comparison after the command.
    const auto type = std::filesystem::symlink_status(file).type();

    const std::optional<ErrorReport> report = window.Run(command);
    // The report is dereferenced below, so the test has to stop if there is none.
    ASSERT_TRUE(report);
    // The expected text is built in two layers: the open error names the path and the system's
    // text for this kind's reason, and the parse error then wraps that message.
    const UnicodeString unreadable = EFOpenError(rtl::FromUtf8(file.string()), SysErrorMessage(kind.reason)).Message();
    EXPECT_EQ(vcl::ToUnicodeString(report->text), EDOMParseError(unreadable, 0, u"").Message());
    EXPECT_EQ(window.form.Memo1->Text(), u"");
    // The failed load must not leave the component open.
    EXPECT_FALSE(window.form.XMLDocument1->Active());
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);

    // A plain remove is enough here, because this test puts no directory at the path.
    std::filesystem::remove(file);
    window.dir.Write(FileOf(command), command == Command::Prepare ? Template("", "m") : TownReply("", "ok"));
    EXPECT_FALSE(window.Run(command));
    EXPECT_NE(window.form.Memo1->Text(), u"");
}

// Runs each kind of file with both commands. The parameter is a tuple, so the test name is put
// together here from the kind's name and a suffix for the command, which keeps the two runs of a
// kind apart.
INSTANTIATE_TEST_SUITE_P(Table, UnreadableFileMet,
    testing::Combine(testing::ValuesIn(UnreadableFiles()), testing::Values(Command::Prepare, Command::ShowResult)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == Command::Prepare ? "AsTemplate" : "AsReply");
    });

}  // namespace
