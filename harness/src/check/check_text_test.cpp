/*
 * Runs CheckedExpression over a table of argument texts and compares what is left once the extra
 * values are cut off.
 */
#include "check_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace harness::detail {
namespace {

TEST(CheckedExpression, DropsTheExtraValues) {
  struct Case {
    std::string_view arguments;
    int extras;
    std::string_view expression;
  };
  // Commas inside braces, parentheses, brackets and quotes must survive the cut. The 1'000'000 row
  // checks that a digit separator does not open a character literal, while the quote in L'x' does.
  const Case cases[] = {
      {"n == 3", 0, "n == 3"},
      {"n == 3, \"for\", name", 2, "n == 3"},
      {"v == std::vector<int>{1, 2}", 0, "v == std::vector<int>{1, 2}"},
      {"v == std::vector<int>{1, 2}, \"row\", i", 2,
       "v == std::vector<int>{1, 2}"},
      {"f(a, b) == g(c, d), x", 1, "f(a, b) == g(c, d)"},
      {"s == \"a,b\", \"x,y\"", 1, "s == \"a,b\""},
      {"c == ',', c", 1, "c == ','"},
      {"n == 1'000'000, n", 1, "n == 1'000'000"},
      {"c == L'x', \"wide\"", 1, "c == L'x'"},
      {"a[i, j] == 1, \"cell\"", 1, "a[i, j] == 1"},
      {"ok", 3, "ok"},  // fewer commas than extras: kept whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckedExpression(c.arguments, c.extras), c.expression)
        << c.arguments;
  }
}

}  // namespace
}  // namespace harness::detail
