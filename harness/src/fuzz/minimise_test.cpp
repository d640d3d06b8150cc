/*
 * Checks MinimiseInput with predicates that stand in for a fuzz body, so each minimal result is
 * known in advance. One test lets the search run to its end and also checks the inputs handed to
 * `accepted`; the other cuts the search short through `stop`.
 */
#include "minimise.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {
namespace {

struct Case {
  const char* what;
  std::string input;
  std::function<bool(std::string_view)> fails;
  std::string minimal;
};

TEST(MinimiseInput, ShrinksToWhatStillFails) {
  // For the 37-byte case the accepted lengths are 19, 18, 9 and 5: span 18 removes 18 bytes and
  // then the one left at the end, span 9 removes nine, and span 4 removes four.
  const Case cases[] = {
      {"a prefix alone", "xyBUG!tail and more",
       [](std::string_view s) { return s.find("BUG!") != s.npos; }, "BUG!"},
      {"a prefix at the start", "BUG!" + std::string(1000, 'z'),
       [](std::string_view s) { return s.starts_with("BUG!"); }, "BUG!"},
      {"bytes far apart", "a123456789b123456789c",
       [](std::string_view s) {
         return s.find('a') != s.npos && s.find('b') != s.npos &&
                s.find('c') != s.npos;
       },
       "abc"},
      {"a length", std::string(37, 'q'),
       [](std::string_view s) { return s.size() >= 5; }, "qqqqq"},
      {"anything fails", "whatever", [](std::string_view) { return true; }, ""},
      {"nothing can go", "key", [](std::string_view s) { return s == "key"; },
       "key"},
      {"an empty input", "", [](std::string_view) { return true; }, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> accepted;
    const std::string result = MinimiseInput(
        c.input, c.fails, [] { return false; },
        [&](std::string_view better) { accepted.emplace_back(better); });
    EXPECT_EQ(result, c.minimal) << c.what;
    // Every input handed on is shorter than the one before and fails.
    std::size_t last = c.input.size();
    for (const std::string& better : accepted) {
      EXPECT_LT(better.size(), last) << c.what;
      EXPECT_TRUE(c.fails(better)) << c.what;
      last = better.size();
    }
    // Nothing is accepted when the input is already minimal, as with "key" and the empty input,
    // and back() needs an element.
    if (!accepted.empty()) {
      EXPECT_EQ(accepted.back(), result) << c.what;
    }
  }
}

// The first try removes all 64 bytes and is refused, the second leaves 32 and is accepted, and the
// third empties those and is refused. `stop` then holds, so the 32 bytes are returned.
TEST(MinimiseInput, StopsWhenTold) {
  int tries = 0;
  const std::string input(64, 'x');
  const std::string result = MinimiseInput(
      input,
      [&](std::string_view s) {
        ++tries;
        return !s.empty();
      },
      [&] { return tries >= 3; });
  EXPECT_EQ(tries, 3);
  // What it had when told to stop, which fails, not what it tried last.
  EXPECT_FALSE(result.empty());
  EXPECT_LT(result.size(), input.size());
}

}  // namespace
}  // namespace harness::detail
