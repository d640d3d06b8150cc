/*
 * Fixes the exact text that the number formatters give for times, counts, spreads, changes,
 * p-values, ratios and full-precision values. Many cases sit just on either side of a rounding or
 * layout boundary, so a small change in digit selection shows up as a different string. Spreads
 * and changes go in as fractions and come out as percentages, so 0.0325 becomes "+3.25%".
 */
#include "number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace benchreport {
namespace {

// The decimals follow from the rounded value, not the raw one: 999.94 keeps one decimal as
// "999.9", while 999.95 rounds up to four whole digits and prints "1000".
TEST(FormatValueTest, TimesKeepFourFiguresAsResultLinesDo) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1234.4, "1234"},
      {999.95, "1000"},
      {999.94, "999.9"},
      {100, "100.0"},
      {99.995, "100.0"},
      {99.994, "99.99"},
      {13.31, "13.31"},
      {9.9995, "10.00"},
      {3.41, "3.410"},
      {0.99995, "1.000"},
      {0.25, "0.2500"},
      {0.012344, "0.01234"},
      {0.0012344, "0.001234"},
      {0.00012346, "0.0001235"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValue(c.value, Metric::kNsPerOp), c.text) << c.value;
  }
}

TEST(FormatValueTest, CountsAreWholeOrHalves) {
  EXPECT_EQ(FormatValue(0, Metric::kAllocsPerOp), "0");
  EXPECT_EQ(FormatValue(3, Metric::kBytesPerOp), "3");
  EXPECT_EQ(FormatValue(2.5, Metric::kBytesPerOp), "2.5");
  EXPECT_EQ(FormatValue(1048576, Metric::kBytesPerOp), "1048576");
}

// A missing spread, an exact zero and a tiny spread stay distinguishable as "±?", "±0%" and
// "±0.0%". The decimal goes once rounding reaches 10%, so 0.0995 gives "±10%".
TEST(FormatSpreadTest, Cases) {
  const struct {
    std::optional<double> spread;
    const char* text;
  } cases[] = {
      {std::nullopt, "±?"},
      {0.0, "±0%"},
      {0.0004, "±0.0%"},
      {0.032, "±3.2%"},
      {0.0994, "±9.9%"},
      {0.0995, "±10%"},
      {0.384, "±38%"},
      {2.5, "±250%"},
      {std::numeric_limits<double>::infinity(), "±inf%"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSpread(c.spread), c.text);
}

TEST(FormatChangeTest, Cases) {
  EXPECT_EQ(FormatChange(0), "+0.00%");
  EXPECT_EQ(FormatChange(0.0325), "+3.25%");
  EXPECT_EQ(FormatChange(-0.1), "-10.00%");
  EXPECT_EQ(FormatChange(2), "+200.00%");
  EXPECT_EQ(FormatChange(std::numeric_limits<double>::infinity()), "+inf%");
}

TEST(FormatPTest, Cases) {
  EXPECT_EQ(FormatP(1), "1.000");
  EXPECT_EQ(FormatP(0.0476), "0.048");
  EXPECT_EQ(FormatP(0.0005), "0.001");
  // A value that would round to 0.000 prints as a bound instead.
  EXPECT_EQ(FormatP(0.00049), "<0.001");
  EXPECT_EQ(FormatP(0), "<0.001");
}

TEST(FormatRatioTest, Cases) {
  EXPECT_EQ(FormatRatio(1), "1.00x");
  EXPECT_EQ(FormatRatio(2.304), "2.30x");
  EXPECT_EQ(FormatRatio(40.4), "40.40x");
}

TEST(FormatFullTest, FifteenDigitsReadBackWithinRounding) {
  for (double value : {0.0, 3.41, 0.1 + 0.2, 1e-7, 123456789.125, 2.0 / 3}) {
    const std::string text = FormatFull(value);
    // No case equals -1, so a failed read, which leaves `back` untouched, cannot pass.
    double back = -1;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    // The tolerance scales with the value, so 0.0 must read back exactly.
    EXPECT_NEAR(back, value, std::fabs(value) * 1e-15) << text;
  }
  EXPECT_EQ(FormatFull((3.51 + 3.61) / 2), "3.56");
  EXPECT_EQ(FormatFull(0.1 + 0.2), "0.3");
  EXPECT_EQ(FormatFull(100), "100");
  EXPECT_EQ(FormatFull(1e-7), "1e-07");
  EXPECT_EQ(FormatFull(std::numeric_limits<double>::infinity()), "inf");
}

}  // namespace
}  // namespace benchreport
