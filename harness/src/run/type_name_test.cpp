/*
 * Checks the splitting of type lists against a table of lists, indices and expected names,
 * including commas nested in angle brackets and parentheses.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/registration.h"

namespace harness::detail {
namespace {

TEST(TypeName, SplitsAtTopLevelCommas) {
  const struct {
    const char* names;
    std::size_t index;
    std::string expected;
  } cases[] = {
      {"int", 0, "int"},
      {"int, long, double", 1, "long"},
      {"int, long, double", 2, "double"},
      {"std::map<int, int>, char", 0, "std::map<int, int>"},
      {"std::map<int, int>, char", 1, "char"},
      {"std::map<int, std::vector<int>>, char", 1, "char"},
      {"std::array<int, (1, 2)>, void (*)(int, int)", 1, "void (*)(int, int)"},
      {"  padded  ,x", 0, "padded"},
      {"int, long", 2, ""},
  };
  // The last row asks for index 2 of two names, one past the end, and expects an empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(TypeName(c.names, c.index), c.expected)
        << c.names << " at " << c.index;
  }
}

}  // namespace
}  // namespace harness::detail
