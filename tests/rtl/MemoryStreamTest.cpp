/*
 * Tests TMemoryStream against real files in a temporary folder: loading, saving, and ReplaceFile,
 * which puts new content under a name that may already be taken. Failures are compared by their
 * whole message through MessageOf, and the tests also check that the buffer, or the files in the
 * way, stay as they were. Where the outcome hangs on permission bits, the call runs under a
 * WithoutPermissionOverride. Inode numbers, modes and entry counts show how a file was written,
 * not only what it holds.
 */
#include "rtl/MemoryStream.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/Exceptions.h"
#include "tests/support/NamedRow.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WithoutPermissionOverride.h"

namespace {

// The message of the error a load or save of the file raises; "(done)" when none is raised.
template <class Error, class Operation> UnicodeString MessageOf(Operation operation)
{
    // Only the expected error type is caught; an exception of another type passes through and
    // fails the test.
    try {
        operation();
    } catch (const Error& error) {
        return error.Message();
    }
    return u"(done)";
}

// lstat looks at the name itself and does not follow a link. The zeroed struct makes the result 0
// when the call fails.
ino_t InodeOf(const std::filesystem::path& file)
{
    struct stat info {};
    ::lstat(file.c_str(), &info);
    return info.st_ino;
}

std::filesystem::perms Permissions(const std::filesystem::path& file)
{
    return std::filesystem::symlink_status(file).permissions();
}

}  // namespace

TEST(TMemoryStream, LoadsAndSavesEveryByte)
{
    TempDir dir;
    // The length is given because the text holds a NUL, at which a plain literal would end: 3 + 3
    // + 1 + 2 + 4 = 13 bytes. The byte order mark and the CR LF would show any text conversion on
    // the way.
    const std::string bytes("\xEF\xBB\xBF<a>\0\r\n</a>", 13);
    dir.Write("in.bin", bytes);

    TMemoryStream stream;
    stream.LoadFromFile(rtl::FromUtf8((dir / "in.bin").string()));
    EXPECT_EQ(stream.Size(), bytes.size());
    EXPECT_EQ(stream.Bytes(), bytes);

    // The old content has 24 bytes against 13 new ones, so a save that did not cut the file would
    // leave a tail.
    dir.Write("out.bin", "older and longer content");
    stream.SaveToFile(rtl::FromUtf8((dir / "out.bin").string()));
    EXPECT_EQ(dir.Read("out.bin"), bytes);
}

TEST(TMemoryStream, EmptyFileGivesEmptyBuffer)
{
    TempDir dir;
    dir.Write("empty", "");
    TMemoryStream stream;
    // Something in the buffer beforehand shows that loading replaces the content, even when the
    // file has none.
    stream.Write("stale");
    stream.LoadFromFile(rtl::FromUtf8((dir / "empty").string()));
    EXPECT_EQ(stream.Size(), 0u);
}

// The file is a name relative to the test's folder, and reason is the system's text for the error,
// which ends the message.
struct UnreadableCase {
    const char* name;
    const char* file;
    const char16_t* reason;
};

using test_support::PrintTo;

class TMemoryStreamUnreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(TMemoryStreamUnreadable, FileNamesFullPathAndReason)
{
    TempDir dir;
    // The table's relative names resolve in the temporary folder, while the expected message holds
    // the absolute path.
    const CurrentDirectory cwd(dir.path());
    std::filesystem::create_directory(dir / "folder");
    MakeFifo(dir / "fifo");
    MakeSocket(dir / "socket");
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_symlink("fifo", dir / "to-fifo");
    // One byte above the bound is the smallest size that must be refused.
    MakeSparseFile(dir / "huge", TMemoryStream::MaxFileSize + 1);
    TMemoryStream stream;
    stream.Write("kept");
    // For the links, the message must name the link that was asked for, not what it points to.
    EXPECT_EQ(MessageOf<EFOpenError>([&] { stream.LoadFromFile(rtl::FromUtf8(GetParam().file)); }),
        u"ファイル " + rtl::FromUtf8((dir / GetParam().file).string()) + u" は開けません。 " + GetParam().reason
            + u" ");
    EXPECT_EQ(stream.Bytes(), "kept") << "a failed load leaves the buffer as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, TMemoryStreamUnreadable,
    testing::Values(UnreadableCase{"Missing", "missing.xml", u"No such file or directory"},
        UnreadableCase{"Folder", "folder", u"Is a directory"},
        // Refused before anything is read; opening them would wait for a writer or read forever.
        UnreadableCase{"Fifo", "fifo", u"Invalid argument"},
        UnreadableCase{"LinkToAFifo", "to-fifo", u"Invalid argument"},
        UnreadableCase{"Socket", "socket", u"Invalid argument"},
        UnreadableCase{"LinkToDevZero", "zero", u"Invalid argument"},
        UnreadableCase{"LargerThanTheBound", "huge", u"File too large"}),
    test_support::RowName);

// Saving does not create missing folders; it fails with the create error.
TEST(TMemoryStream, UncreatableFileFailsWithCreateError)
{
    TempDir dir;
    TMemoryStream stream;
    EXPECT_THROW(stream.SaveToFile(rtl::FromUtf8((dir / "no-such-folder" / "out").string())), EFCreateError);
}

// The expected mode is a function, so it is worked out while the test runs and not when the table
// is built. Both members are plain function pointers, so the lambdas in the rows cannot capture
// anything.
struct ReplacedCase {
    const char* name;
    void (*before)(const TempDir&);
    std::filesystem::perms (*mode)();
};

constexpr auto OwnerReadWriteGroupRead
    = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read;

class TMemoryStreamReplaceFile : public testing::TestWithParam<ReplacedCase> {};

TEST_P(TMemoryStreamReplaceFile, WritesTheFileAndLeavesNothingBeside)
{
    TMemoryStream stream;
    stream.Write("new reply");
    TempDir d;
    GetParam().before(d);
    stream.ReplaceFile(rtl::FromUtf8((d / "reply.xml").string()));
    EXPECT_EQ(d.Read("reply.xml"), "new reply");
    EXPECT_EQ(Permissions(d / "reply.xml"), GetParam().mode());
    // One entry means that no temporary file is left next to the reply.
    EXPECT_EQ(EntriesIn(d.path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, TMemoryStreamReplaceFile,
    testing::Values(ReplacedCase{"NewFileGetsTheModeASaveGives", [](const TempDir&) {},
                        [] {
                            // The mode of a new file depends on the process's umask, so it is
                            // measured on a file that SaveToFile makes, not written down as a
                            // number.
                            TempDir probe;
                            TMemoryStream().SaveToFile(rtl::FromUtf8((probe / "f").string()));
                            return Permissions(probe / "f");
                        }},
        ReplacedCase{"ReplacedFileKeepsItsMode",
            [](const TempDir& d) {
                // The mode set here is 0640, and it must survive the replacement. The longer old
                // text would show through if the file were not cut.
                d.Write("reply.xml", "an older and longer reply");
                std::filesystem::permissions(d / "reply.xml", OwnerReadWriteGroupRead);
            },
            [] { return OwnerReadWriteGroupRead; }}),
    test_support::RowName);

struct ClosedFolderCase {
    const char* name;
    std::filesystem::perms folderMode;
    uid_t folderOwner;
    uid_t fileOwner;
    std::string reply;  // shorter or longer than the file's 32 bytes
};

class TMemoryStreamClosedFolder : public testing::TestWithParam<ClosedFolderCase> {};

// A folder that lets no new file stand beside the name, or none be renamed over it, around
// a file that may be written: the bytes go into the file itself, and nothing is left beside.
TEST_P(TMemoryStreamClosedFolder, ReplaceFileWritesIntoTheFileWhereTheFolderForbidsANewOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to other users needs root";
    const ClosedFolderCase& c = GetParam();
    TempDir d;
    d.Write("reply.xml", "the older reply of middle length");
    // Anyone may write the file, so only the folder stands in the way, whoever owns the two.
    std::filesystem::permissions(d / "reply.xml", static_cast<std::filesystem::perms>(0666));
    ASSERT_EQ(::chown((d / "reply.xml").c_str(), c.fileOwner, 0), 0);
    ASSERT_EQ(::chown(d.path().c_str(), c.folderOwner, 0), 0);
    std::filesystem::permissions(d.path(), c.folderMode);
    // The same inode afterwards proves that the bytes went into the existing file; a rename over
    // the name would bring in another inode.
    const ino_t inode = InodeOf(d / "reply.xml");
    TMemoryStream stream;
    stream.Write(c.reply);
    {
        // The block ends before the checks, so the guard covers nothing but the call under test.
        const WithoutPermissionOverride asAnyUser;
        EXPECT_NO_THROW(stream.ReplaceFile(rtl::FromUtf8((d / "reply.xml").string())));
    }
    EXPECT_EQ(d.Read("reply.xml"), c.reply);
    EXPECT_EQ(InodeOf(d / "reply.xml"), inode);
    EXPECT_EQ(EntriesIn(d.path()), 1u);
    // Opens the folder to its owner again before the TempDir goes out of scope.
    std::filesystem::permissions(d.path(), std::filesystem::perms::owner_all);
}

// 0555 lets nobody add an entry. 01777 lets everybody add one, but the sticky bit allows only the
// owner of the file or of the folder to rename over an existing name.
const auto ReadOnlyFolder = static_cast<std::filesystem::perms>(0555);
const auto StickyFolder = static_cast<std::filesystem::perms>(01777);
// Against the 32 bytes in the file, 5 bytes need it cut, as 27 old ones would remain, and 39 bytes
// need it to grow.
const std::string ShortReply = "short";
const std::string LongReply = "a reply longer than the one it replaces";

INSTANTIATE_TEST_SUITE_P(Table, TMemoryStreamClosedFolder,
    testing::Values(ClosedFolderCase{"ReadOnlyFolderShorterReply", ReadOnlyFolder, 0, 0, ShortReply},
        ClosedFolderCase{"ReadOnlyFolderLongerReply", ReadOnlyFolder, 0, 0, LongReply},
        // A sticky folder of another user, the file of a third.
        ClosedFolderCase{"StickyFolderShorterReply", StickyFolder, 4101, 4102, ShortReply},
        ClosedFolderCase{"StickyFolderLongerReply", StickyFolder, 4101, 4102, LongReply}),
    test_support::RowName);

// Writing through the first link would change elsewhere.xml, and through the second the bytes
// would vanish into the device without an error. Each name must therefore end up as a regular file
// of its own.
TEST(TMemoryStream, ReplaceFileReplacesALinkItselfAndNeverWritesThroughIt)
{
    TempDir dir;
    dir.Write("elsewhere.xml", "not to be touched");
    std::filesystem::create_symlink("elsewhere.xml", dir / "reply.xml");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.xml");
    TMemoryStream stream;
    stream.Write("new reply");
    for (const char* name : {"reply.xml", "zero.xml"}) {
        stream.ReplaceFile(rtl::FromUtf8((dir / name).string()));
        EXPECT_FALSE(std::filesystem::is_symlink(dir / name)) << name;
        EXPECT_EQ(dir.Read(name), "new reply") << name;
    }
    EXPECT_EQ(dir.Read("elsewhere.xml"), "not to be touched");
}

// Laid out like UnreadableCase, but the message expected is that of EFCreateError.
struct UnwritableCase {
    const char* name;
    const char* file;
    const char16_t* reason;
};

class TMemoryStreamUnwritable : public testing::TestWithParam<UnwritableCase> {};

TEST_P(TMemoryStreamUnwritable, ReplaceFileRefusesWhatCannotBeWrittenTodayAndLeavesIt)
{
    TempDir dir;
    const CurrentDirectory cwd(dir.path());
    dir.Write("read-only.xml", "kept");
    // The folder itself stays writable, so a rename could replace this file in spite of its mode.
    // The test demands a refusal all the same.
    std::filesystem::permissions(dir / "read-only.xml", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(dir / "folder");
    MakeFifo(dir / "fifo");
    TMemoryStream stream;
    stream.Write("new reply");
    {
        // Root passes over permission bits, so without the guard the read-only row would succeed
        // when the tests run as root.
        const WithoutPermissionOverride asAnyUser;
        EXPECT_EQ(MessageOf<EFCreateError>([&] { stream.ReplaceFile(rtl::FromUtf8(GetParam().file)); }),
            u"ファイル " + rtl::FromUtf8((dir / GetParam().file).string()) + u" は作成できません。 " + GetParam().reason
                + u" ");
    }
    EXPECT_EQ(dir.Read("read-only.xml"), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(std::filesystem::symlink_status(dir / "fifo").type(), std::filesystem::file_type::fifo);
    // The three entries are those made above: no temporary file was left, and the missing folder
    // was not created.
    EXPECT_EQ(EntriesIn(dir.path()), 3u);
}

INSTANTIATE_TEST_SUITE_P(Table, TMemoryStreamUnwritable,
    testing::Values(UnwritableCase{"ReadOnlyFile", "read-only.xml", u"Permission denied"},
        UnwritableCase{"Folder", "folder", u"Is a directory"}, UnwritableCase{"Fifo", "fifo", u"Invalid argument"},
        UnwritableCase{"InAMissingFolder", "no-such-folder/reply.xml", u"No such file or directory"}),
    test_support::RowName);
