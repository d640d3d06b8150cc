/*
 * Runs TakeNumber over a table of texts and checks both of its effects: the number returned and
 * what remains in the view that it shortens in place.
 */
#include "take_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace harness::detail {
namespace {

TEST(TakeNumberTest, TakesTheLeadingNumberAndLeavesTheRest) {
  const struct {
    std::string_view text;
    std::optional<std::uint64_t> number;
    std::string_view rest;
  } cases[] = {
      {"12 34", 12, " 34"},
      {"   7\n", 7, "\n"},
      {"0", 0, ""},
      {"18446744073709551615 x", UINT64_MAX, " x"},
      {"18446744073709551616", std::nullopt, "18446744073709551616"},
      {"  -1", std::nullopt, "-1"},
      {"\t5", std::nullopt, "\t5"},  // only spaces are passed over
      {"", std::nullopt, ""},
      {"   ", std::nullopt, ""},
      {"x1", std::nullopt, "x1"},
  };
  for (const auto& c : cases) {
    // A copy, because TakeNumber shortens its argument; the failure messages can then still show
    // the whole input from the table.
    std::string_view text = c.text;
    EXPECT_EQ(TakeNumber(text), c.number) << '"' << c.text << '"';
    EXPECT_EQ(text, c.rest) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace harness::detail
