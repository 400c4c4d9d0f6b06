/*
 * Checks the shortcut that takes a postal code straight from a request body against the real XML
 * parser. Each row of Bodies gives a body and the code expected from it, or nullopt where the
 * shortcut must decline. When a code comes back, the same body also goes through MethodCallParser,
 * and both readings have to name the same method and the same string. Rows without a code stop
 * after the first check, so they say nothing about what the parser makes of them.
 */
#include "service/PlainCall.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <optional>
#include <string>
#include <vector>

#include "service/MethodCall.h"
#include "tests/service/ServiceClient.h"
#include "tests/support/NamedRow.h"

namespace {

using test_support::PrintTo;

struct PlainCase {
    const char* name;
    std::string body;
    std::optional<std::uint32_t> code;
};

class PlainCallTest : public testing::TestWithParam<PlainCase> {
protected:
    static void SetUpTestSuite() { xmlInitParser(); }
};

// What is read without the parser is what the parser reads: the one string param of
// fetchAddressByPostcode, read as a code.
TEST_P(PlainCallTest, ReadsACodeOnlyWhereTheParserReadsTheSame)
{
    const auto code = service::PlainLookupCode(GetParam().body);
    EXPECT_EQ(code, GetParam().code);
    if (code) {
        service::MethodCallParser parser;
        const auto call = parser.Parse(GetParam().body);
        EXPECT_EQ(call.methodName, "fetchAddressByPostcode");
        // Fatal, unlike the checks around it: front() on an empty vector would be undefined
        // behaviour.
        ASSERT_EQ(call.params.size(), 1u);
        // The 8 is the length of "<string>", so the expected text is cut from between the tags, a
        // hyphen or leading zero included.
        EXPECT_EQ(std::get<std::string>(call.params.front()),
            GetParam().body.substr(GetParam().body.find("<string>") + 8,
                GetParam().body.find("</string>") - GetParam().body.find("<string>") - 8));
    }
}

const std::string Indented = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodCall>\n"
                             "  <methodName>fetchAddressByPostcode</methodName>\n"
                             "  <params><param><value><string>1010047</string></value></param></params>\n"
                             "</methodCall>\n";

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    // Only the first match changes, so "1.0" meets the declaration first. A text that is not found
    // makes replace throw std::out_of_range, so a row cannot silently test an unaltered body.
    text.replace(text.find(from), from.size(), to);
    return text;
}

std::vector<PlainCase> Bodies()
{
    // Most rows alter this one good call in a single place. Codes are numbers, so "0600000" is
    // expected as 600000.
    const std::string call = LookupCall("1010047");
    return {
        {"TheClientsCall", call, 1010047},
        {"Indented", Indented, 1010047},
        {"Hyphenated", LookupCall("101-0047"), 1010047},
        {"LeadingZero", LookupCall("0600000"), 600000},
        {"WithoutEncoding", Replaced(call, " encoding=\"UTF-8\"", ""), 1010047},
        {"WithoutDeclaration", Replaced(call, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\r\n\t "), 1010047},
        {"BlanksInsideTheValue", Replaced(call, "<string>", " \n<string>"), 1010047},
        {"NotACode", LookupCall("12345"), std::nullopt},
        {"BlankInTheString", LookupCall(" 1010047"), std::nullopt},
        {"FullWidthDigits", LookupCall("１０１００４７"), std::nullopt},
        {"IntValue", Replaced(Replaced(call, "<string>", "<int>"), "</string>", "</int>"), std::nullopt},
        {"UntypedValue", Replaced(Replaced(call, "<string>", ""), "</string>", ""), std::nullopt},
        {"OtherMethod", Replaced(call, "fetchAddressByPostcode", "fetchAddress"), std::nullopt},
        {"BlankBeforeTheDeclaration", " " + call, std::nullopt},
        {"OtherDeclaration", Replaced(call, "1.0", "1.1"), std::nullopt},
        {"SingleQuotedDeclaration", Replaced(call, "\"1.0\"", "'1.0'"), std::nullopt},
        {"ByteOrderMark", "\xEF\xBB\xBF" + call, std::nullopt},
        {"Attribute", Replaced(call, "<params>", "<params a=\"1\">"), std::nullopt},
        {"Comment", Replaced(call, "<params>", "<!-- c --><params>"), std::nullopt},
        {"TwoParams", Replaced(call, "</param>", "</param><param><value>1</value></param>"), std::nullopt},
        {"TextAfterTheRoot", call + "x", std::nullopt},
        {"Unclosed", call.substr(0, call.size() - 3), std::nullopt},
        {"Empty", "", std::nullopt},
    };
}

INSTANTIATE_TEST_SUITE_P(Bodies, PlainCallTest, testing::ValuesIn(Bodies()), test_support::RowName);

}  // namespace
