/*
 * Checks MetricDecimals on both sides of each limit, for both signs, and on NaN by itself.
 */
#include "metric_decimals.h"

#include <gtest/gtest.h>

#include <limits>

namespace harness::detail {
namespace {

// 999.9499 with one decimal still prints as "999.9", so it keeps that row.
TEST(MetricDecimalsTest, FollowsTheMagnitudeWithRowsBelowEachCarry) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int decimals;
  } cases[] = {
      {0, 0},           {-0.0, 0},      {1234.5, 0},     {999.95, 0},
      {999.9499, 1},    {99.995, 1},    {99.99499, 2},   {9.9995, 2},
      {9.99949, 3},     {0.99995, 3},   {0.999949, 4},   {0.099995, 4},
      {0.0999949, 5},   {0.0099995, 5}, {0.00999949, 6}, {0.00099995, 6},
      {0.000999949, 7}, {1e-300, 7},    {-3.41, 3},      {-1500, 0},
      {kInf, 0},        {-kInf, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MetricDecimals(c.value), c.decimals) << c.value;
  }
}

// Comparisons with NaN are false, so no limit matches and the final return is reached.
TEST(MetricDecimalsTest, NanTakesTheLastRow) {
  EXPECT_EQ(MetricDecimals(std::numeric_limits<double>::quiet_NaN()), 7);
}

}  // namespace
}  // namespace harness::detail
