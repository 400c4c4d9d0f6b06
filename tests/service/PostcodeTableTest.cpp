/*
 * Loads the fixture table and checks lookups in it, then checks that Load refuses anything that is
 * not an intact table. The damage tests read the good file into a string, alter it, write the
 * result into a temporary directory and load it from there, so the fixture itself stays as it was.
 * The helpers work out byte positions from the layout of header, records, texts and checksum, and
 * have to change together with that format.
 */
#include "service/PostcodeTable.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

namespace {

using service::PostcodeTable;

// Copies the towns out in the order given, so that one comparison checks both the number of
// entries and their order.
std::vector<std::string> Towns(const std::vector<service::PostalAddress>& addresses)
{
    std::vector<std::string> towns;
    for (const auto& address : addresses)
        towns.emplace_back(address.town);
    return towns;
}

TEST(PostcodeTableTest, FindsEveryEntryOfACodeInSourceOrder)
{
    const auto table = PostcodeTable::Load(POSTCODE_FIXTURE_TABLE);
    EXPECT_EQ(table.Size(), 11u);

    const auto kanda = table.Find(1010047);
    ASSERT_EQ(kanda.size(), 1u);
    // In these rows the yid is the code times 100 plus the entry's place within it: 1010047 gives
    // 101004701, and the fifth entry of 4520961 gives 452096105.
    EXPECT_EQ(kanda[0].yid, 101004701);
    EXPECT_EQ(kanda[0].zipcode, "1010047");
    EXPECT_EQ(kanda[0].prefecture, "東京都");
    EXPECT_EQ(kanda[0].city, "千代田区");
    EXPECT_EQ(kanda[0].town, "内神田");
    EXPECT_EQ(kanda[0].street, "");
    EXPECT_EQ(kanda[0].office, "");
    EXPECT_EQ(kanda[0].prefecture_kana, "ﾄｳｷｮｳﾄ");
    EXPECT_EQ(kanda[0].city_kana, "ﾁﾖﾀﾞｸ");
    EXPECT_EQ(kanda[0].town_kana, "ｳﾁｶﾝﾀﾞ");

    EXPECT_EQ(Towns(table.Find(4520961)),
        (std::vector<std::string>{"春日明河原", "春日一番割", "春日壱屋敷", "春日一本松", "春日稲荷"}));
    EXPECT_EQ(table.Find(4520961).back().yid, 452096105);
    // The lookup key has lost its leading zero, but zipcode still has all seven digits. at(0)
    // throws if nothing is found, where [0] would be undefined.
    EXPECT_EQ(table.Find(600000).at(0).zipcode, "0600000");
    EXPECT_EQ(table.Find(1008111).at(0).office, "宮内庁");
    EXPECT_TRUE(table.Find(1010046).empty());
    EXPECT_TRUE(table.Find(101).empty()) << "three-digit hints are not entries";
}

TEST(PostcodeTableTest, RefusesAMissingFile)
{
    const TempDir dir;
    EXPECT_THROW(PostcodeTable::Load(dir / "absent"), service::TableError);
}

// A folder opens for reading, but has no size to read: said as such, not as a failed allocation.
TEST(PostcodeTableTest, RefusesAFolderInItsPlace)
{
    const TempDir dir;
    try {
        PostcodeTable::Load(dir.path());
        ADD_FAILURE() << "a folder loaded as a table";
    } catch (const service::TableError& refused) {
        EXPECT_EQ(
            std::string(refused.what()), "cannot read the postal-code table " + dir.path().string() + ": not a file");
    }
}

// A whole table's bytes turned into a damaged copy, and what the refusal says is wrong.
struct Damage {
    // Also used as the name of the damaged file in the temporary directory, so it has to be a
    // valid file name.
    const char* name;
    // A plain function pointer, so the lambdas in the rows cannot capture anything. Each gets its
    // own copy of the good bytes to alter.
    std::string (*damage)(std::string good);
    // Compared as the start of what follows the path in the message, so a row may leave off
    // details, as "truncated, " does. An empty string accepts whatever follows.
    const char* fault;
};

using test_support::PrintTo;

// Where a table's parts lie: the header, the records of 44 bytes it counts, the texts, the checksum.
constexpr std::size_t RecordsStart = 12;
constexpr std::size_t ChecksumSize = 8;

std::size_t TextsStart(const std::string& table)
{
    std::uint32_t count;
    // The record count is the four bytes after the four-byte magic, read in the machine's own byte
    // order. With 11 records the texts start at 12 + 44 * 11 = 496.
    std::memcpy(&count, table.data() + 4, sizeof count);
    return RecordsStart + 44 * std::size_t{count};
}

std::string Overwritten(std::string good, std::size_t at, std::string_view bytes)
{
    // Replaces as many bytes as it puts in, so the size stays the same and the damage is not
    // refused for its length, provided the bytes end within the table.
    good.replace(at, bytes.size(), bytes);
    return good;
}

// Bytes from a seeded generator, the same in every run.
std::string RandomBytes(std::size_t count)
{
    // The standard fixes the output of mt19937 for a given seed, so a failure can be repeated.
    std::mt19937 generator(20240117);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

class PostcodeTableDamageTest : public testing::TestWithParam<Damage> {};

TEST_P(PostcodeTableDamageTest, RefusesADamagedFile)
{
    const TempDir dir;
    dir.Write(GetParam().name, GetParam().damage(ReadFile(POSTCODE_FIXTURE_TABLE)));
    try {
        PostcodeTable::Load(dir / GetParam().name);
        ADD_FAILURE() << "loaded";
    } catch (const service::TableError& error) {
        EXPECT_EQ(error.File(), dir / GetParam().name);
        EXPECT_TRUE(std::string_view(error.what())
                        .starts_with("not a valid postal-code table: " + (dir / GetParam().name).string() + ": "
                            + GetParam().fault))
            << error.what();
    }
}

// The rows leave the stored checksum as it was, or damage it, so the expected messages also fix
// the order of the checks: swapped records no longer match the checksum either, yet must be
// reported as out of order.
INSTANTIATE_TEST_SUITE_P(Damages, PostcodeTableDamageTest,
    testing::Values(Damage{"Empty", [](std::string) { return std::string(); }, "bad header"},
        Damage{"WrongMagic", [](std::string good) { return "KPC0" + good.substr(4); }, "bad header"},
        Damage{"Truncated", [](std::string good) { return good.substr(0, good.size() - 1); }, "truncated, "},
        Damage{"TrailingByte", [](std::string good) { return good + "x"; }, "wrong size, "},
        Damage{"OffsetOutside",
            [](std::string good) {
                // Sets the lowest and highest bytes of a little-endian 32-bit offset, making it at
                // least 0x7F0000FF, about 2.1 billion, whatever the two middle bytes hold.
                good[12 + 8] = '\xFF';  // first text offset of the first record, far past the texts
                good[12 + 11] = '\x7F';
                return good;
            },
            "entries out of order or outside its texts"},
        Damage{"OutOfOrder",
            [](std::string good) {
                // Exchanges the first two records whole, bytes 12 to 55 with bytes 56 to 99, so
                // each stays valid in itself and only the order is wrong.
                std::swap_ranges(good.begin() + 12, good.begin() + 12 + 44, good.begin() + 12 + 44);
                return good;
            },
            "entries out of order or outside its texts"},
        Damage{"RandomBytesOverTheTexts",
            [](std::string good) {
                const std::size_t texts = good.size() - ChecksumSize - TextsStart(good);
                // Covers the middle half of the texts: if they took 400 bytes, those from 100 to
                // 299 would change, leaving the records and the checksum alone.
                return Overwritten(good, TextsStart(good) + texts / 4, RandomBytes(texts / 2));
            },
            ""},  // refused by whichever check meets it first: a text's length, or the checksum
        Damage{"BytesOverATownsName",
            [](std::string good) {
                // The length 6 is given because the bytes contain a zero, where a view made from
                // the bare literal would end after two. In UTF-8 they cover the first two of the
                // name's three characters.
                return Overwritten(good, good.find("内神田"), std::string_view("\xFF\xFE\0\x01\xFF\xFE", 6));
            },
            "its checksum does not match its bytes"},
        Damage{"ZerosInTheIndex",
            [](std::string good) { return Overwritten(good, RecordsStart + 2 * 44 + 8, std::string(12, '\0')); },
            "its checksum does not match its bytes"},
        Damage{"ChecksumChanged",
            [](std::string good) {
                // Flips one bit in the last byte of the file, which belongs to the checksum, so
                // the data is intact and only the stored sum is wrong.
                good.back() = static_cast<char>(good.back() ^ 1);
                return good;
            },
            "its checksum does not match its bytes"},
        Damage{"OlderFormatWithoutAChecksum",
            [](std::string good) { return "KPC1" + good.substr(4, good.size() - 4 - ChecksumSize); },
            "a table of an older format, without a checksum"}),
    test_support::RowName);

// Whichever byte changes, even by one bit, the table is refused at load.
TEST(PostcodeTableTest, RefusesATableWithAnyByteChanged)
{
    const std::string good = ReadFile(POSTCODE_FIXTURE_TABLE);
    const TempDir dir;
    for (std::size_t at = 0; at < good.size(); ++at) {
        // A fresh copy each round, so exactly one byte differs from the good table and earlier
        // changes do not add up. The loop runs over header, records, texts and the checksum
        // itself.
        std::string damaged = good;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        dir.Write("table", damaged);
        EXPECT_THROW(PostcodeTable::Load(dir / "table"), service::TableError) << "byte " << at << " changed";
    }
}

}  // namespace
