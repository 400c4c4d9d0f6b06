/*
 * Checks how LoadPreferredTable picks between an updated and a packaged table in a temporary
 * folder, and what it tells about the choice. Each test builds a Tables, has Make lay down both
 * sides and keeps the paths it returns, then loads through tables.sources with a log that writes
 * to a string. Filled puts those paths into the expected texts, which are compared with
 * DescribeChoice, with CheckReport, or with the TableError thrown when no table is valid. Make
 * must run before the load, since Tables itself only names the paths.
 */
#include "service/PreferredTable.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

namespace {

using service::LoadPreferredTable;

// How one of the two tables is there: absent, a link to postcodes-VERSION.bin that is whole, cut
// short or missing, or a whole file by another name (no version).
enum class Kind { Absent, Whole, Truncated, Dangling, Unversioned, Folder };

// Make reads version for the kinds that have a link; Absent and Unversioned leave it empty.
struct Side {
    Kind kind;
    const char* version = "";
};

// One row of the choice test. When served is nullptr, choice holds the whole text of the expected
// TableError instead of the start line's addition.
struct Choice {
    const char* name;
    Side updated;
    Side packaged;
    const char* served;  // "updated", "packaged", or nullptr when none is valid
    // What the start line adds, $u and $p standing for the updated and the packaged file.
    const char* choice;
    const char* warned;  // the table a warning is given for, or ""
};

using test_support::PrintTo;

// The updated table's folder and the packaged one's, each with its link postcodes.bin, as the
// installed program finds them.
struct Tables {
    // dir must stay the first member: updated and packaged are built from it, and sources from
    // them, in the order of declaration.
    TempDir dir;
    std::filesystem::path updated = dir / "state" / "postcodes.bin";
    std::filesystem::path packaged = dir / "share" / "postcodes.bin";
    // The updated table comes first, which decides a tie: with the same version on both sides it
    // is the one served. The second string of each source is the advice that ends a warning about
    // that table.
    std::vector<service::TableSource> sources{{updated, "repair the updated"}, {packaged, "restore the packaged"}};

    // The file the link points at, or the table itself when it has no version.
    std::filesystem::path Make(const std::filesystem::path& link, Side side) const
    {
        // The folder is made even for an absent table, so what is missing is the table alone and
        // not its folder.
        std::filesystem::create_directories(link.parent_path());
        if (side.kind == Kind::Absent)
            return link;
        const std::string good = ReadFile(POSTCODE_FIXTURE_TABLE);
        if (side.kind == Kind::Unversioned) {
            WriteFile(link, good);
            return link;
        }
        const std::string name = std::string("postcodes-") + side.version + ".bin";
        // The link's target is a bare file name, which resolves against the link's own folder. A
        // link may be made before its target exists; Dangling simply stops there, while the kinds
        // below put a folder or a file in the target's place.
        std::filesystem::create_symlink(name, link);
        if (side.kind == Kind::Folder)
            std::filesystem::create_directory(link.parent_path() / name);
        // A truncated table is the first half of the good one, so it opens and reads but ends too
        // early.
        if (side.kind == Kind::Whole || side.kind == Kind::Truncated)
            WriteFile(link.parent_path() / name, side.kind == Kind::Whole ? good : good.substr(0, good.size() / 2));
        // The target is returned rather than the link, because the messages name the versioned
        // file.
        return link.parent_path() / name;
    }
};

// Replaces each mark with its path: "passed over $p (2.14.73), older" becomes "passed over", the
// packaged file's path, then "(2.14.73), older". The search starts again at the front after each
// replacement, so a path that held a mark itself would keep the loop going for ever.
std::string Filled(std::string text, const std::filesystem::path& updated, const std::filesystem::path& packaged)
{
    for (const auto& [mark, file] : {std::pair{"$u", updated}, std::pair{"$p", packaged}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, 2, file.string());
    return text;
}

class PreferredTableTest : public testing::TestWithParam<Choice> {};

TEST_P(PreferredTableTest, ServesTheNewestValidTable)
{
    const Tables tables;
    const auto updated = tables.Make(tables.updated, GetParam().updated);
    const auto packaged = tables.Make(tables.packaged, GetParam().packaged);
    std::ostringstream out;
    service::EventLog log(out, false);
    // With no valid table there is nothing to serve or describe, so this branch checks the
    // exception and the silent log, then returns before the checks that need a loaded table.
    if (GetParam().served == nullptr) {
        try {
            LoadPreferredTable(tables.sources, log);
            ADD_FAILURE() << "no table was refused";
        } catch (const service::TableError& refused) {
            EXPECT_EQ(refused.what(), Filled(GetParam().choice, updated, packaged));
        }
        EXPECT_EQ(out.str(), "") << "the failure is one line, which the caller writes";
        return;
    }
    const auto preferred = LoadPreferredTable(tables.sources, log);
    EXPECT_EQ(preferred.Served().file, std::string(GetParam().served) == "updated" ? updated : packaged);
    // Looking up a known code shows that the table was really read, and not just chosen by its
    // name.
    EXPECT_EQ(preferred.table.Find(1010047).at(0).town, "内神田");
    EXPECT_EQ(service::DescribeChoice(preferred), Filled(GetParam().choice, updated, packaged));
    // A warning is due for a broken table alone. One passed over as older or as the same version
    // is told in the choice, and the log stays empty.
    const std::string warned = GetParam().warned;
    if (warned.empty()) {
        EXPECT_EQ(out.str(), "");
    } else {
        const auto& file = warned == "updated" ? updated : packaged;
        const std::string repair = warned == "updated" ? "repair the updated" : "restore the packaged";
        const std::string line = out.str();
        // Searching backwards from position 0 can match at the very start only, so this tests for
        // a prefix.
        EXPECT_EQ(line.rfind("postcode-service: passing over a broken table: ", 0), 0u) << line;
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with("; " + repair + "\n")) << line;
        // Together with the check of the ending, one newline in the whole text means that one line
        // was written.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
}

// The text breaks off before the sizes, so it is compared as a prefix. Kind is a scoped enum, so
// its Truncated does not clash with this name.
constexpr const char* Truncated = "not a valid postal-code table: $u: truncated, ";

// The rows fix the ranking: validity goes before version, and version parts compare as numbers, so
// 2.14.100 beats 2.14.99 although it sorts lower as text. A valid table without a version loses to
// one that has a version, but is served when it stands alone. When both are absent, the error
// names the packaged path.
INSTANTIATE_TEST_SUITE_P(Tables, PreferredTableTest,
    testing::Values(Choice{"UpgradeWithNewerData", {Kind::Whole, "2.14.21"}, {Kind::Whole, "2.14.99"}, "packaged",
                        "version 2.14.99, the newest valid table; passed over $u (2.14.21), older", ""},
        Choice{"UpdatedNewer", {Kind::Whole, "2.14.99"}, {Kind::Whole, "2.14.73"}, "updated",
            "version 2.14.99, the newest valid table; passed over $p (2.14.73), older", ""},
        Choice{"NumbersNotText", {Kind::Whole, "2.14.100"}, {Kind::Whole, "2.14.99"}, "updated",
            "version 2.14.100, the newest valid table; passed over $p (2.14.99), older", ""},
        Choice{"NewestTruncated", {Kind::Truncated, "2.14.99"}, {Kind::Whole, "2.14.73"}, "packaged",
            "version 2.14.73, the newest valid table; passed over $u (2.14.99), broken", "updated"},
        Choice{"PackagedTruncated", {Kind::Whole, "2.14.21"}, {Kind::Truncated, "2.14.99"}, "updated",
            "version 2.14.21, the newest valid table; passed over $p (2.14.99), broken", "packaged"},
        Choice{"LinkToNothing", {Kind::Dangling, "2.14.99"}, {Kind::Whole, "2.14.73"}, "packaged",
            "version 2.14.73, the newest valid table; passed over $u (2.14.99), broken", "updated"},
        Choice{"FolderInItsPlace", {Kind::Folder, "2.14.99"}, {Kind::Whole, "2.14.73"}, "packaged",
            "version 2.14.73, the newest valid table; passed over $u (2.14.99), broken", "updated"},
        Choice{"SameVersion", {Kind::Whole, "2.14.73"}, {Kind::Whole, "2.14.73"}, "updated",
            "version 2.14.73, the newest valid table; passed over $p (2.14.73), the same version", ""},
        Choice{"WithoutVersionRanksLast", {Kind::Unversioned}, {Kind::Whole, "2.14.73"}, "packaged",
            "version 2.14.73, the newest valid table; passed over $u, older", ""},
        Choice{"UpdatedAbsent", {Kind::Absent}, {Kind::Whole, "2.14.73"}, "packaged", "version 2.14.73", ""},
        Choice{"LoneTableWithoutVersion", {Kind::Absent}, {Kind::Unversioned}, "packaged", "", ""},
        Choice{"BothAbsent", {Kind::Absent}, {Kind::Absent}, nullptr, "cannot open the postal-code table $p", ""}),
    test_support::RowName);

// Both faults are named in the one line, each with its file; the sizes are the table's own.
TEST(PreferredTableTest, NamesEveryFaultWhenNoneIsValid)
{
    const Tables tables;
    const auto updated = tables.Make(tables.updated, {Kind::Truncated, "2.14.99"});
    const auto packaged = tables.Make(tables.packaged, {Kind::Dangling, "2.14.73"});
    std::ostringstream out;
    service::EventLog log(out, false);
    try {
        LoadPreferredTable(tables.sources, log);
        ADD_FAILURE() << "no table was refused";
    } catch (const service::TableError& refused) {
        const std::string text = refused.what();
        // The faults stand in the order of the sources: the updated table's opens the text and the
        // packaged one's ends it, with the sizes between them left unchecked.
        EXPECT_EQ(text.rfind(Filled(Truncated, updated, packaged), 0), 0u) << text;
        EXPECT_TRUE(text.ends_with("; cannot open the postal-code table " + packaged.string())) << text;
    }
}

TEST(PreferredTableTest, ReportsEachTableForScripts)
{
    const Tables tables;
    const auto updated = tables.Make(tables.updated, {Kind::Truncated, "2.14.99"});
    const auto packaged = tables.Make(tables.packaged, {Kind::Whole, "2.14.73"});
    std::ostringstream out;
    service::EventLog log(out, false);
    const std::string report = service::CheckReport(LoadPreferredTable(tables.sources, log));
    // Fields are parted by tabs: state, version, the link's path, the path of the file behind it,
    // then the detail. The broken table is reported first, and the line for the one served closes
    // the report.
    const auto broken = "broken\t2.14.99\t" + tables.updated.string() + '\t' + updated.string() + '\t'
        + Filled(Truncated, updated, packaged);
    EXPECT_EQ(report.rfind(broken, 0), 0u) << report;
    EXPECT_TRUE(report.ends_with(
        "\nserves\t2.14.73\t" + tables.packaged.string() + '\t' + packaged.string() + "\t11 entries, 6 codes\n"))
        << report;
}

}  // namespace
