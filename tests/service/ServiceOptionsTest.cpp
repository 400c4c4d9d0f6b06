/*
 * Checks the service's command line: the defaults, the options it accepts, the arguments it
 * refuses with std::invalid_argument, and the tables that DefaultTables names for a given program
 * path. Parsing and the choice of default tables are separate calls, so an empty data list is the
 * sign that no table was given.
 */
#include "service/ServiceOptions.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/NamedRow.h"

namespace {

using service::ParseServiceOptions;

// Lets a call write its arguments in braces, even none. The list starts with the first option,
// without the program's name.
std::vector<const char*> Arguments(std::initializer_list<const char*> list) { return list; }

TEST(ServiceOptionsTest, ReadsEachOptionInAnyOrder)
{
    const auto defaults = ParseServiceOptions(Arguments({}));
    EXPECT_EQ(defaults.address, "127.0.0.1");
    EXPECT_EQ(defaults.port, 80);
    EXPECT_TRUE(defaults.data.empty()) << "without --data the default tables are read";
    EXPECT_FALSE(defaults.check);
    EXPECT_EQ(defaults.maxConnections, service::DefaultMaxConnections);

    // A repeated --data adds a table to the list and does not replace the one before.
    const auto options = ParseServiceOptions(Arguments({"--data", "other.bin", "--max-connections", "10", "--check",
        "--port", "8080", "--address", "::1", "--data", "more.bin"}));
    EXPECT_EQ(options.address, "::1");
    EXPECT_EQ(options.port, 8080);
    EXPECT_EQ(options.data, (std::vector<std::filesystem::path>{"other.bin", "more.bin"})) << "in the order given";
    EXPECT_TRUE(options.check);
    EXPECT_EQ(options.maxConnections, 10u);
}

// The installed program prefers the updated table to the packaged one; a copy elsewhere, as in a
// build tree, reads only the table beside it.
TEST(ServiceOptionsTest, DefaultTablesDependOnWhereTheProgramIs)
{
    // The first path is where the installed program lies. A program path equal to it gives the
    // updated and then the packaged table; another path gives postcodes.bin in that program's own
    // folder.
    const service::InstalledTables installed{"/usr/bin/postcode-service", "/var/lib/postcode-service/postcodes.bin",
        "/usr/share/postcode-service/postcodes.bin"};
    EXPECT_EQ(service::DefaultTables("/usr/bin/postcode-service", installed),
        (std::vector<std::filesystem::path>{installed.updated, installed.packaged}));
    EXPECT_EQ(service::DefaultTables("/home/me/build/service/postcode-service", installed),
        (std::vector<std::filesystem::path>{"/home/me/build/service/postcodes.bin"}));
}

// The using declaration below brings PrintTo into this type's namespace, where GoogleTest looks
// for it by argument-dependent lookup.
struct RefusedCase {
    const char* name;
    std::vector<const char*> arguments;
};

using test_support::PrintTo;

class ServiceOptionsRefusalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ServiceOptionsRefusalTest, RefusesWhatItDoesNotKnow)
{
    EXPECT_THROW(ParseServiceOptions(GetParam().arguments), std::invalid_argument);
}

// The number must fill the whole argument, so "80x" is refused, and 65536 is one past the largest
// port.
INSTANTIATE_TEST_SUITE_P(Arguments, ServiceOptionsRefusalTest,
    testing::Values(RefusedCase{"PortWithoutValue", {"--port"}}, RefusedCase{"PortNotANumber", {"--port", "80x"}},
        RefusedCase{"PortPastLargest", {"--port", "65536"}}, RefusedCase{"NegativePort", {"--port", "-1"}},
        RefusedCase{"NoConnections", {"--max-connections", "0"}},
        RefusedCase{"ConnectionsNotANumber", {"--max-connections", "many"}},
        RefusedCase{"UnknownOption", {"--threads", "4"}}, RefusedCase{"BareArgument", {"table.bin"}}),
    test_support::RowName);

}  // namespace
