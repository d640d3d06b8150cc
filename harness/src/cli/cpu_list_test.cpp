/*
 * Table-driven checks of ParseCpuList: accepted lists must give their counts in order with
 * duplicates kept, and rejected ones must report the offending element.
 */
#include "cpu_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace harness::detail {
namespace {

TEST(ParseCpuListTest, Counts) {
  // The default passed below is 8, so {8} is the result where every element is empty. The rows at
  // 2^31 and 2^32 would fail if counts passed through a 32-bit type.
  const struct {
    const char* text;
    std::vector<std::int64_t> counts;
  } cases[] = {
      {"", {8}},
      {" , ,", {8}},
      {"1", {1}},
      {"1,2,4", {1, 2, 4}},
      {" 2 ,\t4 ,, 1 ", {2, 4, 1}},
      {"4,4", {4, 4}},
      {"1000000", {1000000}},
      {"2147483647,2147483648", {2147483647, 2147483648}},
      {"4294967296", {4294967296}},
      {"9223372036854775807", {9223372036854775807}},
  };
  for (const auto& c : cases) {
    std::string bad;
    const auto counts = ParseCpuList(c.text, 8, bad);
    // Fatal on failure, because the next check dereferences the optional.
    ASSERT_TRUE(counts.has_value()) << c.text;
    EXPECT_EQ(*counts, c.counts) << c.text;
  }
}

TEST(ParseCpuListTest, RejectsTheFirstBadElementTrimmed) {
  // In 1,0,y two elements are bad and 0 is reported because parsing stops there;
  // 9223372036854775808 is 2^63, one past the range.
  const struct {
    const char* text;
    const char* bad;
  } cases[] = {
      {"0", "0"},
      {"-1", "-1"},
      {"1, x ,2", "x"},
      {"1.5", "1.5"},
      {"2,+3", "+3"},
      {" 4a", "4a"},
      {"1,0,y", "0"},
      {"9223372036854775808", "9223372036854775808"},
      {"1,99999999999999999999", "99999999999999999999"},
      {"-9223372036854775808", "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    std::string bad;
    EXPECT_FALSE(ParseCpuList(c.text, 8, bad).has_value()) << c.text;
    EXPECT_EQ(bad, c.bad) << c.text;
  }
}

}  // namespace
}  // namespace harness::detail
