/*
 * Runs the window and the service together through shell scripts and checks what the run leaves in
 * a temporary directory. The memo text must match the case's lines, the request file must carry
 * the entered code, and the response file must equal what a LookupService in this process answers
 * to that same request file. The command has to succeed first, since the later checks read the
 * files it leaves.
 */
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "service/LookupService.h"
#include "service/PostcodeTable.h"
#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

namespace {

// Makes the path one word for the shell, blanks included. The path must hold no single quote,
// which would end the word early.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// An empty line in the middle is kept, but a final newline adds no empty line at the end, so the
// comparison does not depend on one.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct FlowCase {
    const char* name;
    const char* typed;  // empty: the window's own 1010047
    // Each label is padded to 20 columns before its value. A field without text still has its
    // line, as town does for 4980000, while the office line is expected only for an office's code.
    std::vector<std::string> lines;
    bool pasted = false;  // from the clipboard with Ctrl+V rather than typed
};

using test_support::PrintTo;

class WholeFlowTest : public testing::TestWithParam<FlowCase> {};

// The real window and the real service in one private network namespace, on a virtual X server:
// the code typed or pasted, prepare, send and show pressed with the mouse; then the result area's
// text and the saved reply.
TEST_P(WholeFlowTest, ListsTheFirstAddressOfTheCode)
{
    const TempDir work;
    // The run gets its own copy to write the code into, so the template stays as it is for the
    // next case.
    std::filesystem::copy_file(REQUEST_TEMPLATE, work / "fetchAddressByPostcode.xml");
    const std::string scripts = SCRIPTS_DIR;
    // Each script is followed by its own arguments and then by the command that comes next, so the
    // order of the words matters. The quotes round the typed text keep its blanks, and keep an
    // empty text as a word, without which "type" or "paste" would move into its place.
    const std::string command = scripts + "/lib/with-xvfb " + scripts + "/with-service " + Quoted(SERVICE_BINARY) + " "
        + Quoted(POSTCODE_FIXTURE_TABLE) + " " + scripts + "/lib/drive-window " + Quoted(WINDOW_BINARY) + " "
        + Quoted(work.path()) + " " + Quoted(work / "screen.png") + " " + Quoted(work / "memo.txt") + " '"
        + GetParam().typed + "' " + (GetParam().pasted ? "paste" : "type");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    EXPECT_EQ(Lines(work.Read("memo.txt")), GetParam().lines);
    std::string code = *GetParam().typed ? GetParam().typed : "1010047";
    // Only the ends are trimmed: "  101-0047 " becomes "101-0047", and the hyphen stays in the
    // request.
    code.erase(0, code.find_first_not_of(' '));
    code.erase(code.find_last_not_of(' ') + 1);
    EXPECT_NE(work.Read("fetchAddressByPostcode.xml").find("<string>" + code + "</string>"), std::string::npos)
        << "the request carries the code as entered, less its blanks";
    // This is the table the service was given, so the two replies can differ only if the way
    // through HTTP and the window changed a byte.
    const auto table = service::PostcodeTable::Load(POSTCODE_FIXTURE_TABLE);
    std::ostringstream logged;
    service::EventLog log(logged);
    service::LookupService lookup(table, log);
    EXPECT_EQ(work.Read("PostXML.xml"), lookup.Answer(work.Read("fetchAddressByPostcode.xml")))
        << "the response file holds the service's reply to the request file, byte for byte";
}

INSTANTIATE_TEST_SUITE_P(Window, WholeFlowTest,
    testing::Values(FlowCase{"DefaultCode", "",
                        {"yid                 101004701", "zipcode             1010047", "prefecture          東京都",
                            "city                千代田区", "town                内神田", "prefecture_kana     ﾄｳｷｮｳﾄ",
                            "city_kana           ﾁﾖﾀﾞｸ", "town_kana           ｳﾁｶﾝﾀﾞ"}},
        FlowCase{"FirstOfTwoPrefectures", "4980000",
            {"yid                 498000001", "zipcode             4980000", "prefecture          愛知県",
                "city                弥富市", "town                ", "prefecture_kana     ｱｲﾁｹﾝ",
                "city_kana           ﾔﾄﾐｼ", "town_kana           "}},
        FlowCase{"Office", "1008111",
            {"yid                 100811101", "zipcode             1008111", "prefecture          東京都",
                "city                千代田区", "town                千代田１－１", "prefecture_kana     ﾄｳｷｮｳﾄ",
                "city_kana           ﾁﾖﾀﾞｸ", "town_kana           ﾁﾖﾀﾞ", "office              宮内庁"}},
        // Pasted whole with its blanks and hyphen, trimmed by prepare, answered by the service.
        FlowCase{"PastedWithBlanksAndAHyphen", "  101-0047 ",
            {"yid                 101004701", "zipcode             1010047", "prefecture          東京都",
                "city                千代田区", "town                内神田", "prefecture_kana     ﾄｳｷｮｳﾄ",
                "city_kana           ﾁﾖﾀﾞｸ", "town_kana           ｳﾁｶﾝﾀﾞ"},
            true}),
    test_support::RowName);

}  // namespace
