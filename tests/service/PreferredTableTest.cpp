/*
 * Checks which of two table files is served when each may be absent, whole or cut short. A row
 * creates its files in a fresh directory, loads with the updated table listed before the packaged
 * one, and compares the file chosen, one known entry and the log. An absent table is passed over
 * silently and a truncated one with a warning; when neither can be used, the load throws.
 */
#include "service/PreferredTable.h"

#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using service::LoadPreferredTable;

// The updated table and the packaged one, each absent, whole or cut short.
enum class Kind { Absent, Whole, Truncated };

struct Choice {
    const char* name;
    Kind updated;
    Kind packaged;
    const char* served;  // "updated", "packaged", or nullptr for a refusal
    bool warned;
};

using test_support::PrintTo;

class PreferredTableTest : public testing::TestWithParam<Choice> {};

// Writes nothing for Kind::Absent, so the file does not exist. A truncated table is the first half
// of the good one's bytes.
void Make(const TempDir& dir, const char* name, Kind kind)
{
    const std::string good = ReadFile(POSTCODE_FIXTURE_TABLE);
    if (kind == Kind::Whole)
        dir.Write(name, good);
    if (kind == Kind::Truncated)
        dir.Write(name, good.substr(0, good.size() / 2));
}

TEST_P(PreferredTableTest, ServesTheFirstValidTable)
{
    const TempDir dir;
    Make(dir, "updated", GetParam().updated);
    Make(dir, "packaged", GetParam().packaged);
    const std::vector<std::filesystem::path> files{dir / "updated", dir / "packaged"};
    // Declared outside the branches because the log is checked after a refusal too: BothTruncated
    // must throw and still have warned.
    std::ostringstream out;
    service::EventLog log(out, false);
    if (GetParam().served == nullptr) {
        EXPECT_THROW(LoadPreferredTable(files, log), std::runtime_error);
    } else {
        const auto preferred = LoadPreferredTable(files, log);
        EXPECT_EQ(preferred.file, dir / GetParam().served);
        EXPECT_EQ(preferred.table.Find(1010047).at(0).town, "内神田");
    }
    // rfind with position 0 can match only at the very start, so a result of 0 means the log
    // begins with this text. Whatever follows the prefix is not compared.
    if (GetParam().warned)
        EXPECT_EQ(out.str().rfind("postcode-service: passing over a table: ", 0), 0u) << out.str();
    else
        EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Tables, PreferredTableTest,
    testing::Values(Choice{"UpdatedWhole", Kind::Whole, Kind::Whole, "updated", false},
        Choice{"UpdatedAbsent", Kind::Absent, Kind::Whole, "packaged", false},
        Choice{"UpdatedTruncated", Kind::Truncated, Kind::Whole, "packaged", true},
        Choice{"BothTruncated", Kind::Truncated, Kind::Truncated, nullptr, true},
        Choice{"BothAbsent", Kind::Absent, Kind::Absent, nullptr, false}),
    test_support::RowName);

}  // namespace
