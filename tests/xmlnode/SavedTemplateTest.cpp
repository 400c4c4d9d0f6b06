// Every template the tests know, loaded, shown, saved as it came and saved once the prepare
// command's string holds a code: the bytes the program has always written for it, kept in
// templates/expected/.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/NamedRow.h"
#include "tests/xmlnode/TemplateOutputs.h"

namespace {

namespace fs = std::filesystem;

struct Template {
    std::string name;
    fs::path file;
    std::string expected;  // the expected outputs' path without their extension
};
using test_support::PrintTo;

// The row of a file: named after its expected outputs, in the letters a test's name may hold.
Template RowOf(const fs::path& file, const std::string& prefix)
{
    std::string name = prefix + file.stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return {name, file, (fs::path(XMLNODE_TEMPLATES) / "expected" / (prefix + file.stem().string())).string()};
}

// The expected outputs of the files in folder, named with prefix before each file's stem.
void AddFolder(std::vector<Template>& templates, const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        templates.push_back(RowOf(file, prefix));
}

std::vector<Template> Templates()
{
    const fs::path request(REQUEST_TEMPLATE);
    std::vector<Template> templates{RowOf(request, "app-")};
    AddFolder(templates, FUZZ_CORPUS "/prepare_request", "prepare-");
    AddFolder(templates, FUZZ_CORPUS "/show_result", "show-");
    AddFolder(templates, XMLNODE_TEMPLATES, "");
    return templates;
}

class SavedTemplate : public testing::TestWithParam<Template> {};

TEST_P(SavedTemplate, IsWrittenAsTheProgramHasAlwaysWrittenIt)
{
    const auto outputs = OutputsOf(GetParam().file);
    const auto& expected = GetParam().expected;
    EXPECT_EQ(outputs.saved, ReadFile(expected + ".saved"));
    EXPECT_EQ(outputs.text, ReadFile(expected + ".text"));
    if (fs::exists(expected + ".prepared")) {
        ASSERT_TRUE(outputs.prepared) << "the prepare path was refused";
        EXPECT_EQ(*outputs.prepared, ReadFile(expected + ".prepared"));
    } else {
        EXPECT_FALSE(outputs.prepared) << "the prepare path was taken";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SavedTemplate, testing::ValuesIn(Templates()), test_support::RowName);

}  // namespace
