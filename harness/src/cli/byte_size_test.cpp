/*
 * Table-driven checks of both conversions: the first test feeds the parser accepted and rejected
 * text, the second formats amounts and parses the result back.
 */
#include "byte_size.h"

#include <gtest/gtest.h>

#include <optional>

namespace harness::detail {
namespace {

TEST(ByteSizeTest, ParsesCountsAndBinaryUnits) {
  const struct {
    const char* text;
    // nullopt marks text that must be rejected, so one comparison covers both outcomes.
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"0", 0},
      {"4096", 4096},
      {"1K", 1024},
      {"64M", 64u << 20},
      {"2G", std::uint64_t{2} << 30},
      {"18446744073709551615", 18446744073709551615u},
      {"17179869183G", std::uint64_t{17179869183} << 30},
      // Beyond 2^64 - 1, with or without a unit.
      {"18446744073709551616", std::nullopt},
      {"17179869184G", std::nullopt},
      // Not an amount.
      {"", std::nullopt},
      {"M", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5M", std::nullopt},
      {"1k", std::nullopt},
      {"1MB", std::nullopt},
      {"1T", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseByteSize(c.text), c.bytes) << '"' << c.text << '"';
  }
}

// 1000 is divisible by no unit and stays a plain number; 1536 * 1024 is one and a half M, so M is
// passed over and K is the first unit to divide it.
TEST(ByteSizeTest, FormatsInTheLargestExactUnitAndReadsBack) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0"},           {1000, "1000"},
      {1024, "1K"},       {1536 * 1024, "1536K"},
      {64u << 20, "64M"}, {std::uint64_t{3} << 30, "3G"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatByteSize(c.bytes), c.text);
    EXPECT_EQ(ParseByteSize(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace harness::detail
