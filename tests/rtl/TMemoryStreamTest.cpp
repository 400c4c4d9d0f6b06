/*
 * Checks that TMemoryStream carries bytes unchanged between files and memory, and that a failed
 * load or save raises the matching error. Each test works in a temporary folder of its own.
 */
#include "TMemoryStream.h"

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "TempDir.h"

TEST(TMemoryStream, LoadsAndSavesEveryByte)
{
    TempDir dir;
    // The explicit 13 keeps the bytes after the embedded NUL, which shows that neither direction
    // treats the content as a C string or converts its line ends.
    const std::string bytes("\xEF\xBB\xBF<a>\0\r\n</a>", 13);
    dir.Write("in.bin", bytes);

    TMemoryStream stream;
    stream.LoadFromFile(FromUtf8((dir / "in.bin").string()));
    EXPECT_EQ(stream.Size(), bytes.size());
    EXPECT_EQ(stream.Bytes(), bytes);

    // Longer than the 13 bytes saved over it, so leftovers would show up in the comparison.
    dir.Write("out.bin", "older and longer content");
    stream.SaveToFile(FromUtf8((dir / "out.bin").string()));
    EXPECT_EQ(dir.Read("out.bin"), bytes);
}

TEST(TMemoryStream, EmptyFileGivesEmptyBuffer)
{
    TempDir dir;
    dir.Write("empty", "");
    TMemoryStream stream;
    stream.Write("stale");
    stream.LoadFromFile(FromUtf8((dir / "empty").string()));
    EXPECT_EQ(stream.Size(), 0u);
}

TEST(TMemoryStream, UnreadableFileNamesFullPathAndReason)
{
    TempDir dir;
    const CurrentDirectory cwd(dir.path());
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* name;
        const char16_t* reason;
    } cases[] = {{"missing.xml", u"No such file or directory"}, {"folder", u"Is a directory"}};
    for (const auto& c : cases) {
        TMemoryStream stream;
        stream.Write("kept");
        try {
            stream.LoadFromFile(FromUtf8(c.name));
            // Reached only when the load raises nothing; without this line such a case would pass
            // unnoticed.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(),
                u"ファイル " + FromUtf8((dir / c.name).string()) + u" は開けません。 " + c.reason + u" ");
        }
        EXPECT_EQ(stream.Bytes(), "kept") << "a failed load leaves the buffer as it was";
    }
}

TEST(TMemoryStream, UncreatableFileFailsWithCreateError)
{
    TempDir dir;
    TMemoryStream stream;
    EXPECT_THROW(stream.SaveToFile(FromUtf8((dir / "no-such-folder" / "out").string())), EFCreateError);
}
