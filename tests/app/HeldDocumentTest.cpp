#include "app/HeldDocument.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "rtl/Exceptions.h"
#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

// What releasing the held document for a new reply lets through: a write-back that fails
// with the component's own errors is dropped, so that the reply is still loaded.
namespace {

// A held document of another file whose write-back on closing does what close says.
class ClosingDocument : public IXMLDocument {
public:
    explicit ClosingDocument(std::function<void()> close) : close_(std::move(close)) {}

    void LoadFromFile(const UnicodeString&) override {}
    void SaveToFile(const UnicodeString&) override {}
    UnicodeString XML() const override { return u""; }
    bool Active() const override { return active_; }
    void SetActive(bool active) override
    {
        if (active || !active_)
            return;
        active_ = false;
        close_();
    }
    UnicodeString FileName() const override { return u"request.xml"; }
    bool Modified() const override { return active_; }
    void DiscardChanges() override { discarded_ = true; }
    bool Discarded() const noexcept { return discarded_; }
    IXMLNodePtr DocumentElement() override { return nullptr; }
    IXMLNodePtr GetDocBinding(const UnicodeString&, TXMLNodeClass, const UnicodeString&) override { return nullptr; }

private:
    std::function<void()> close_;
    bool active_ = true;
    bool discarded_ = false;
};

struct WriteBackCase {
    const char* name;
    std::function<void()> close;
};

using test_support::PrintTo;

class WriteBackFailing : public testing::TestWithParam<WriteBackCase> {};

TEST_P(WriteBackFailing, StillReleasesTheDocumentForTheReply)
{
    ClosingDocument document(GetParam().close);
    EXPECT_NO_THROW(app::ReleaseForReply(document, u"response.xml"));
    EXPECT_FALSE(document.Active());
}

INSTANTIATE_TEST_SUITE_P(Table, WriteBackFailing,
    testing::Values(WriteBackCase{"FileNotWritable", [] { throw EFCreateError(u"/x/request.xml", u"denied"); }},
        WriteBackCase{"TextNotWritableInItsEncoding",
            [] { throw EXMLDocError(u"XML ドキュメントをこのエンコーディングで書き出せません"); }}),
    test_support::RowName);

// With the working folder removed, relative names have no absolute form; the held document
// of another file is still told apart from the response file and written back.
TEST(HeldDocumentOfAnotherFile, IsWrittenBackWhenTheWorkingFolderIsGone)
{
    bool written = false;
    ClosingDocument document([&] { written = true; });
    {
        const TempDir gone;
        const CurrentDirectory inside(gone.path());
        std::filesystem::remove(gone.path());
        app::ReleaseForReply(document, u"response.xml");
    }
    EXPECT_FALSE(document.Discarded());
    EXPECT_TRUE(written);
}

}  // namespace
