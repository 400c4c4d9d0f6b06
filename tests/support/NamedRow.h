#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace test_support {

// A row of a case table prints as its name in test listings and failure messages, so gtest
// never dumps its bytes (padding included). A table's file brings it in where its row type is
// declared: `using test_support::PrintTo;`.
template <class Row>
requires requires(const Row& row) { std::string_view(row.name); }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Names each test of a table after its row: the last argument of INSTANTIATE_TEST_SUITE_P.
inline constexpr auto RowName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace test_support
