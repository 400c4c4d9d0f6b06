#include "PostcodeTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using service::PostcodeTable;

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
    EXPECT_EQ(table.Find(600000).at(0).zipcode, "0600000");
    EXPECT_EQ(table.Find(1008111).at(0).office, "宮内庁");
    EXPECT_TRUE(table.Find(1010046).empty());
    EXPECT_TRUE(table.Find(101).empty()) << "three-digit hints are not entries";
}

TEST(PostcodeTableTest, RefusesAMissingOrDamagedFile)
{
    const std::string good = ReadFile(POSTCODE_FIXTURE_TABLE);
    const TempDir dir;
    struct Damage {
        const char* name;
        std::string bytes;
    };
    std::string badOffset = good;
    badOffset[12 + 8] = '\xFF';  // first text offset of the first record, far past the texts
    badOffset[12 + 11] = '\x7F';
    std::string unordered = good;
    std::swap_ranges(unordered.begin() + 12, unordered.begin() + 12 + 44, unordered.begin() + 12 + 44);
    for (const Damage& damage : {Damage{"Empty", ""}, Damage{"WrongMagic", "KPC0" + good.substr(4)},
             Damage{"Truncated", good.substr(0, good.size() - 1)}, Damage{"TrailingByte", good + "x"},
             Damage{"OffsetOutside", badOffset}, Damage{"OutOfOrder", unordered}}) {
        SCOPED_TRACE(damage.name);
        dir.Write(damage.name, damage.bytes);
        EXPECT_THROW(PostcodeTable::Load(dir / damage.name), std::runtime_error);
    }
    EXPECT_THROW(PostcodeTable::Load(dir / "absent"), std::runtime_error);
}

}  // namespace
