/*
 * Checks that the lookup service still replies in well-formed XML when a table that passes its
 * load checks holds text unfit for XML. Each case overwrites one town name in a copy of the
 * fixture table, renews the checksum, loads the result and asks the service object directly, with
 * no process or socket. The overwritten code must give a fault and a log line, and another code
 * its address.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <xxhash.h>

#include "service/EventLog.h"
#include "service/LookupService.h"
#include "service/PostcodeTable.h"
#include "tests/service/ServiceClient.h"
#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::PrintTo;

// The table with `bytes` over the first text `over`, its checksum made to match again: what no
// converter of ours writes, but a table's checks alone let through.
std::string Forged(std::string table, std::string_view over, std::string_view bytes)
{
    // As many bytes go out as come in, so the size and every offset hold: a three-byte case
    // changes only the first character of the nine-byte 内神田. If `over` is missing, replace throws
    // std::out_of_range.
    table.replace(table.find(over), bytes.size(), bytes);
    // The checksum is the table's last eight bytes and covers all before them, so it is taken
    // after the replacement.
    const XXH64_hash_t checksum = XXH3_64bits(table.data(), table.size() - sizeof checksum);
    std::memcpy(table.data() + table.size() - sizeof checksum, &checksum, sizeof checksum);
    return table;
}

bool WellFormed(const std::string& reply)
{
    // Without a recovery option libxml2 returns null for a malformed document.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(reply.data(), static_cast<int>(reply.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    return document != nullptr;
}

struct TextCase {
    const char* name;
    // Cases with a zero byte give their length: from a plain literal the view would end at the
    // first zero, leaving "a\0a" one byte long.
    std::string_view bytes;
};

class TableReplyTest : public testing::TestWithParam<TextCase> {
protected:
    static void SetUpTestSuite() { xmlInitParser(); }
};

// 内神田 (1010047) overwritten: that code gets a fault, the others their addresses, all well-formed.
TEST_P(TableReplyTest, RepliesInWellFormedUtf8WhateverTheTableHolds)
{
    const TempDir dir;
    dir.Write("postcodes.bin", Forged(ReadFile(POSTCODE_FIXTURE_TABLE), "内神田", GetParam().bytes));
    const auto table = service::PostcodeTable::Load(dir / "postcodes.bin");
    std::ostringstream logged;
    service::EventLog log(logged);
    service::LookupService lookup(table, log);

    const std::string forged = lookup.Answer(LookupCall("1010047"));
    EXPECT_TRUE(WellFormed(forged)) << forged;
    EXPECT_EQ(ReadFault(forged),
        (Struct{{"faultCode", "int", "-32500"},
            {"faultString", "string", "the postal-code table holds a text that is not UTF-8 XML for 1010047"}}));
    EXPECT_NE(
        logged.str().find("the postal-code table holds a text that is not UTF-8 XML for 1010047"), std::string::npos);
    const std::string other = lookup.Answer(LookupCall("0600000"));
    EXPECT_TRUE(WellFormed(other)) << other;
    // Field 3 is the city, after yid, zipcode and prefecture.
    EXPECT_EQ(ReadArrayOfStructs(other).value().at(0).at(3).text, "札幌市中央区");
}

INSTANTIATE_TEST_SUITE_P(Texts, TableReplyTest,
    testing::Values(TextCase{"NotUtf8", std::string_view("\xFF\xFE\0\x01\xFF\xFE", 6)},
        TextCase{"ControlCharacter", "a\x01a"}, TextCase{"Nul", std::string_view("a\0a", 3)},
        TextCase{"NonCharacter", "\xEF\xBF\xBE"}, TextCase{"LoneSurrogate", "\xED\xA0\x80"}),
    test_support::RowName);

}  // namespace
