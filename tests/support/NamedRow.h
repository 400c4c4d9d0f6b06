#pragma once

#include <ostream>
#include <string_view>

namespace test_support {

// A row of a case table prints as its name in test listings and failure messages, so gtest
// never dumps its bytes (padding included). A table's file brings it in where its row type is
// declared: `using test_support::PrintTo;`.
template <class Row>
requires requires(const Row& row) { std::string_view(row.name); }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

}  // namespace test_support
