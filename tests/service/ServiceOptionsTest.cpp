#include "ServiceOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using service::ParseServiceOptions;

std::vector<const char*> Arguments(std::initializer_list<const char*> list) { return list; }

TEST(ServiceOptionsTest, ReadsEachOptionInAnyOrder)
{
    const auto defaults = ParseServiceOptions(Arguments({}), "table.bin");
    EXPECT_EQ(defaults.address, "127.0.0.1");
    EXPECT_EQ(defaults.port, 80);
    EXPECT_EQ(defaults.data, "table.bin");

    const auto options
        = ParseServiceOptions(Arguments({"--data", "other.bin", "--port", "8080", "--address", "::1"}), "table.bin");
    EXPECT_EQ(options.address, "::1");
    EXPECT_EQ(options.port, 8080);
    EXPECT_EQ(options.data, "other.bin");
}

TEST(ServiceOptionsTest, RefusesWhatItDoesNotKnow)
{
    for (const auto& arguments : {Arguments({"--port"}), Arguments({"--port", "80x"}), Arguments({"--port", "65536"}),
             Arguments({"--port", "-1"}), Arguments({"--threads", "4"}), Arguments({"table.bin"})}) {
        std::string line;
        for (const char* argument : arguments)
            line += std::string(argument) + " ";
        SCOPED_TRACE(line);
        EXPECT_THROW(ParseServiceOptions(arguments, "table.bin"), std::invalid_argument);
    }
}

}  // namespace
