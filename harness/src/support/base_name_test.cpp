/*
 * Runs BaseName over a table of paths, going on to the next row after a mismatch.
 */
#include "base_name.h"

#include <gtest/gtest.h>

#include <string_view>

namespace harness::detail {
namespace {

TEST(BaseNameTest, KeepsWhatFollowsTheLastSlash) {
  const struct {
    std::string_view path;
    std::string_view base;
  } cases[] = {
      {"", ""},
      {"main.cpp", "main.cpp"},
      {"/work/src/main.cpp", "main.cpp"},
      {"src//main.cpp", "main.cpp"},
      {"./a.cpp", "a.cpp"},
      {"/", ""},
      {"dir/", ""},
      {"a\\b.cpp", "a\\b.cpp"},
  };
  for (const auto& c : cases) {
    // For "src//main.cpp" the last slash is at index 4, so five characters go.
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
  }
}

}  // namespace
}  // namespace harness::detail
