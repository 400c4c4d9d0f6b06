/*
 * Checks which node values VarToInt turns into an int and which it refuses with
 * EVariantTypeCastError. One table pairs a value with its number, the other pairs a value with the
 * full message expected.
 */
#include "xmlnode/VarToInt.h"

#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"

namespace {

using test_support::PrintTo;

struct Accepted {
    const char* name;
    xmlnode::NodeValue value;
    int expected;
};

class VarToIntAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(VarToIntAccepts, WholeDecimalNumbers) { EXPECT_EQ(VarToInt(GetParam().value), GetParam().expected); }

// The smallest int is written as a subtraction because 2147483648 does not fit in an int before
// the minus is applied.
INSTANTIATE_TEST_SUITE_P(Table, VarToIntAccepts,
    testing::Values(Accepted{"Seven", u"7", 7}, Accepted{"MinusFive", u"-5", -5},
        Accepted{"SurroundingBlanks", u" \t7\r\n", 7}, Accepted{"PlusSign", u"+12", 12},
        Accepted{"Largest", u"2147483647", 2147483647}, Accepted{"Smallest", u"-2147483648", -2147483647 - 1}),
    test_support::RowName);

struct Refused {
    const char* name;
    xmlnode::NodeValue value;
    const char16_t* message;
};

class VarToIntRefuses : public testing::TestWithParam<Refused> {};

TEST_P(VarToIntRefuses, WithTheVariantCastError)
{
    try {
        VarToInt(GetParam().value);
        FAIL() << "no error";
    } catch (const EVariantTypeCastError& error) {
        EXPECT_EQ(error.Message(), GetParam().message);
    }
}

// Shared by the cases that hold a text; a null value names another source type in its message.
constexpr auto FromText = u"UnicodeString型から Integer 型へのバリアント型変換はできません";

// The range cases lie one step outside int. Blanks may surround a number but not split it, and
// U+FF17, a full-width 7, does not count as a digit.
INSTANTIATE_TEST_SUITE_P(Table, VarToIntRefuses,
    testing::Values(Refused{"Null", std::nullopt, u"Null型から Integer 型へのバリアント型変換はできません"},
        Refused{"EmptyText", u"", FromText}, Refused{"Letter", u"x", FromText},
        Refused{"AboveRange", u"2147483648", FromText}, Refused{"BelowRange", u"-2147483649", FromText},
        Refused{"SignOnly", u"-", FromText}, Refused{"Fraction", u"7.0", FromText},
        Refused{"InnerBlank", u"1 2", FromText}, Refused{"FullWidthDigit", u"\uFF17", FromText}),
    test_support::RowName);

}  // namespace
