#include "duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace harness::detail {
namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct ParseCase {
  std::string_view text;
  std::int64_t want;
};

constexpr ParseCase kValid[] = {
    // Zero, the one number that needs no unit.
    {"0", 0},
    {"+0", 0},
    {"-0", 0},
    {"0s", 0},
    {"-0.0h", 0},
    // Each unit, both micro characters included.
    {"1ns", 1},
    {"1us", 1'000},
    {"1\u00b5s", 1'000},
    {"1\u03bcs", 1'000},
    {"1ms", 1'000'000},
    {"1s", 1'000'000'000},
    {"1m", 60'000'000'000},
    {"1h", 3'600'000'000'000},
    // Signs and several numbers.
    {"+5s", 5'000'000'000},
    {"-1s", -1'000'000'000},
    {"1m30s", 90'000'000'000},
    {"1h2m3.5s", 3'723'500'000'000},
    {"1s1s", 2'000'000'000},
    {"1ms1h", 3'600'001'000'000},
    {"-1h1ns", -3'600'000'000'001},
    // Fractions, with the digits on either side of the point.
    {"1.5h", 5'400'000'000'000},
    {"-1.5h", -5'400'000'000'000},
    {".5s", 500'000'000},
    {"5.s", 5'000'000'000},
    {"1.000000001s", 1'000'000'001},
    {"0.1234567891m", 7'407'407'346},
    {"1.0000000000000000000000001s", 1'000'000'000},
    // Finer than a nanosecond: truncated, yet the far digits still count.
    {"0.9ns", 0},
    {"1.9999999999ns", 1},
    {"0.0000000000002777777777777777h", 0},
    {"0.0000000000002777777777777778h", 1},
    {"0000000000000000000000000001s", 1'000'000'000},
    // The ends of the range.
    {"9223372036854775807ns", kMax},
    {"-9223372036854775808ns", kMin},
    {"2562047h47m16.854775807s", kMax},
    {"-2562047h47m16.854775808s", kMin},
    {"9223372036.854775807s", kMax},
};

TEST(ParseDurationTest, Valid) {
  for (const ParseCase& c : kValid) {
    std::optional<nanoseconds> got = ParseDuration(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(got->count(), c.want) << c.text;
  }
}

constexpr std::string_view kInvalid[] = {
    "",
    "+",
    "-",
    ".",
    ".s",
    "1",
    "1.5",
    "00",
    "s",
    "1x",
    "1S",
    "1s2",
    "1sm",
    "1m-1s",
    "+-1s",
    "--1s",
    " 1s",
    "1s ",
    "1 s",
    "1..5s",
    "1.5.s",
    "1e3s",
    "1\u00b5",   // micro sign without the s
    "1\xb5s",    // micro sign cut to its second byte
    "1\u00a2s",  // another character that starts with the same byte
    "9223372036854775808ns",
    "-9223372036854775809ns",
    "9223372036.854775808s",
    "2562048h",
    "2562047h47m16.854775808s",
    "-2562047h47m16.854775809s",
    "99999999999999999999ns",
    "18446744073709551616ns",
    "5124096h",  // wraps to about 25 minutes in 64 bits
};

TEST(ParseDurationTest, Invalid) {
  for (std::string_view text : kInvalid) {
    std::optional<nanoseconds> got = ParseDuration(text);
    EXPECT_FALSE(got.has_value()) << text << " read as " << got->count();
  }
}

struct FormatCase {
  std::int64_t nanoseconds;
  std::string_view want;
};

constexpr FormatCase kFormats[] = {
    {0, "0s"},
    {1, "1ns"},
    {999, "999ns"},
    {1'000, "1\u00b5s"},
    {1'500, "1.5\u00b5s"},
    {1'001, "1.001\u00b5s"},
    {999'999, "999.999\u00b5s"},
    {1'000'000, "1ms"},
    {250'000'000, "250ms"},
    {1'000'001, "1.000001ms"},
    {1'000'000'000, "1s"},
    {1'500'000'000, "1.5s"},
    {1'000'000'001, "1.000000001s"},
    {59'999'999'999, "59.999999999s"},
    {60'000'000'000, "1m0s"},
    {90'000'000'000, "1m30s"},
    {3'600'000'000'000, "1h0m0s"},
    {3'600'000'000'001, "1h0m0.000000001s"},
    {3'723'500'000'000, "1h2m3.5s"},
    {-1, "-1ns"},
    {-1'500'000'000, "-1.5s"},
    {-90'000'000'000, "-1m30s"},
    {kMax, "2562047h47m16.854775807s"},
    {kMin, "-2562047h47m16.854775808s"},
};

TEST(FormatDurationTest, Table) {
  for (const FormatCase& c : kFormats) {
    EXPECT_EQ(FormatDuration(nanoseconds{c.nanoseconds}), c.want)
        << c.nanoseconds;
  }
}

void ExpectRoundTrip(std::int64_t count) {
  std::string text = FormatDuration(nanoseconds{count});
  std::optional<nanoseconds> back = ParseDuration(text);
  ASSERT_TRUE(back.has_value()) << count << " written as " << text;
  EXPECT_EQ(back->count(), count) << "written as " << text;
}

TEST(FormatDurationTest, ParsesBackFromTable) {
  for (const FormatCase& c : kFormats) ExpectRoundTrip(c.nanoseconds);
}

TEST(FormatDurationTest, ParsesBackFromRandomValues) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 20'000; ++i) {
    // Shifting spreads the values over every magnitude and so every unit;
    // uniform 64-bit values alone would almost all be hours.
    auto value = static_cast<std::int64_t>(random());
    ExpectRoundTrip(value >> (i % 64));
  }
}

}  // namespace
}  // namespace harness::detail
