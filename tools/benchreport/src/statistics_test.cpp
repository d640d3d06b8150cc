#include "statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace benchreport {
namespace {

TEST(EstimateMedianTest, MedianAndInterval) {
  const struct {
    std::vector<double> samples;
    double median;
    bool has_interval;
    double low, high;
  } cases[] = {
      {{7}, 7, false, 0, 0},
      {{3, 1}, 2, false, 0, 0},
      {{5, 1, 4, 2, 3}, 3, false, 0, 0},
      // Six samples: k = 1, the interval runs from the smallest to the largest.
      {{6, 1, 5, 2, 4, 3}, 3.5, true, 1, 6},
      // Ten: k = 2, the second smallest and the second largest.
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 5.5, true, 2, 9},
      // Twenty: k = 6.
      {{20, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14, 7, 13, 8, 12, 9, 11, 10},
       10.5,
       true,
       6,
       15},
      {{4, 4, 4, 4, 4, 4, 4}, 4, true, 4, 4},
  };
  for (const auto& c : cases) {
    const Estimate estimate = EstimateMedian(c.samples);
    EXPECT_EQ(estimate.samples, c.samples.size());
    EXPECT_EQ(estimate.median, c.median) << testing::PrintToString(c.samples);
    ASSERT_EQ(estimate.interval.has_value(), c.has_interval)
        << testing::PrintToString(c.samples);
    if (c.has_interval) {
      EXPECT_EQ(estimate.interval->low, c.low);
      EXPECT_EQ(estimate.interval->high, c.high);
    }
  }
}

TEST(EstimateMedianDeathTest, NoSamplesAborts) {
  EXPECT_DEATH(EstimateMedian({}), "median of no samples");
}

// k - 1 is the two-sided 5% critical value of the sign test, the largest c
// with 2 P(B <= c) <= 0.05 for B binomial(n, 1/2), as tabulated in
// statistics textbooks (n = 10: 1, n = 20: 5, n = 25: 7, n = 30: 9). Every k
// here was also computed offline with exact rational arithmetic; for 100 and
// 1000 it agrees with the normal approximation n/2 - 1.96 sqrt(n)/2.
TEST(MedianIntervalRankTest, MatchesBinomialTables) {
  const struct {
    std::size_t n, k;
  } cases[] = {
      {0, 0},   {1, 0},   {5, 0},   {6, 1},   {7, 1},    {8, 1},      {9, 2},
      {10, 2},  {11, 2},  {12, 3},  {14, 3},  {15, 4},   {16, 4},     {17, 5},
      {19, 5},  {20, 6},  {22, 6},  {23, 7},  {25, 8},   {27, 8},     {28, 9},
      {30, 10}, {35, 12}, {40, 14}, {50, 18}, {100, 40}, {1000, 469},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MedianIntervalRank(c.n), c.k) << "n = " << c.n;
  }
}

TEST(MedianIntervalRankTest, HugeSamplesNeitherUnderflowNorHang) {
  // 2^-n underflows from n = 1075; a rank from underflowed terms would
  // come out as n / 2.
  const std::size_t k = MedianIntervalRank(100'000);
  const double expected = 50'000 - 1.959964 * std::sqrt(100'000.0) / 2;
  EXPECT_NEAR(static_cast<double>(k), expected, 1.5);
}

// Samples with a given U: y is 0, 10, 20, ...; x_i lies just above the first
// c_i values of y, so it beats c_i of them, and the c_i add up to u. Small
// offsets keep the x values apart, so that there are no ties.
void SamplesWithU(std::size_t m, std::size_t n, std::size_t u,
                  std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  for (std::size_t j = 0; j < n; ++j)
    y.push_back(10.0 * static_cast<double>(j));
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t beats = std::min(n, u);
    u -= beats;
    x.push_back(10.0 * static_cast<double>(beats) - 5 +
                0.01 * static_cast<double>(i));
  }
}

// The two-sided 5% critical values of the Mann-Whitney U test, as printed
// in the standard tables (for example n1 = n2 = 5: 2, 10: 23, 20: 127;
// 5 and 10: 8; 10 and 20: 55): the largest U whose p-value is at most 0.05.
// So U itself must be significant and U + 1 not.
TEST(MannWhitneyPTest, CriticalValuesOfPublishedTables) {
  const struct {
    std::size_t m, n, critical;
  } cases[] = {
      {5, 5, 2},    {6, 6, 5},     {7, 7, 8},  {8, 8, 13},   {9, 9, 17},
      {10, 10, 23}, {20, 20, 127}, {5, 10, 8}, {10, 20, 55}, {3, 20, 8},
  };
  std::vector<double> x, y;
  for (const auto& c : cases) {
    SamplesWithU(c.m, c.n, c.critical, x, y);
    EXPECT_LE(MannWhitneyP(x, y), 0.05) << c.m << "+" << c.n;
    EXPECT_LE(MannWhitneyP(y, x), 0.05) << c.m << "+" << c.n << " swapped";
    SamplesWithU(c.m, c.n, c.critical + 1, x, y);
    EXPECT_GT(MannWhitneyP(x, y), 0.05) << c.m << "+" << c.n;
  }
}

// Exact p-values computed offline by enumerating every split of the pooled
// values with rational arithmetic: for ranks without ties by the classic
// recursion for the number of arrangements with a given U, with ties by
// listing all C(m + n, m) subsets of the mid-ranks.
TEST(MannWhitneyPTest, ExactValues) {
  const struct {
    std::vector<double> x, y;
    double p;
  } cases[] = {
      // No ties: U = 2 and 3 for 5 + 5, 2/63 and 1/18.
      {{1, 2, 3, 5, 6}, {4, 7, 8, 9, 10}, 2.0 / 63},
      {{1, 2, 3, 4, 8}, {5, 6, 7, 9, 10}, 1.0 / 18},
      // Complete separation of 3 + 3: the smallest p-value there is, 1/10.
      {{1, 2, 3}, {4, 5, 6}, 1.0 / 10},
      // 4 + 6, U = 5: 6/35.
      {{1, 2, 5, 7}, {3, 4, 6, 8, 9, 10}, 6.0 / 35},
      // Ties within and across the samples.
      {{1, 2, 2, 3, 3}, {2, 3, 4, 4, 5, 6}, 2.0 / 33},
      {{1.5, 1.5, 1.5, 2.5}, {1.5, 2.5, 2.5, 3.5, 3.5}, 13.0 / 63},
      // All tied but one value: half the splits give the same sum.
      {{3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 4}, 1},
      // Two constant samples, apart: 2 / C(12, 6).
      {{1, 1, 1, 1, 1, 1}, {3, 3, 3, 3, 3, 3}, 2.0 / 924},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(MannWhitneyP(c.x, c.y), c.p, 1e-12)
        << testing::PrintToString(c.x) << " " << testing::PrintToString(c.y);
    EXPECT_NEAR(MannWhitneyP(c.y, c.x), c.p, 1e-12) << "swapped";
  }
}

TEST(MannWhitneyPTest, IdenticalSamplesGiveOne) {
  const std::vector<double> one = {2.5};
  const std::vector<double> same = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  const std::vector<double> spread = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> many(500, 1.25);
  EXPECT_EQ(MannWhitneyP(one, one), 1);
  EXPECT_EQ(MannWhitneyP(same, same), 1);
  EXPECT_EQ(MannWhitneyP(spread, spread), 1);
  EXPECT_EQ(MannWhitneyP(many, many), 1);
}

TEST(MannWhitneyPTest, ExactWhereCheap) {
  EXPECT_TRUE(UsesExactTest(1, 1));
  EXPECT_TRUE(UsesExactTest(35, 35));
  EXPECT_FALSE(UsesExactTest(36, 36));
  EXPECT_TRUE(UsesExactTest(20, 96));
  EXPECT_FALSE(UsesExactTest(20, 97));
  EXPECT_TRUE(UsesExactTest(443, 5));
  EXPECT_FALSE(UsesExactTest(444, 5));
}

// Values of the normal approximation computed offline from its textbook
// form: U against mn/2, variance mn/12 ((N + 1) - sum(t^3 - t) / (N(N - 1)))
// over tie groups of size t, less 1/2 for continuity, two-sided.
TEST(MannWhitneyPTest, NormalApproximationForLargeSamples) {
  std::vector<double> x, y;
  // 40 values 0..6 repeating against 45 values 1..9: many ties.
  for (int i = 0; i < 40; ++i) x.push_back(i % 7);
  for (int j = 0; j < 45; ++j) y.push_back(j % 9 + 1);
  ASSERT_FALSE(UsesExactTest(x.size(), y.size()));
  EXPECT_NEAR(MannWhitneyP(x, y), 0.00028490024237227187, 1e-12);

  // 0..39 against 10.5..53.5: no ties.
  x.clear();
  y.clear();
  for (int i = 0; i < 40; ++i) x.push_back(i);
  for (int j = 0; j < 44; ++j) y.push_back(j + 10.5);
  ASSERT_FALSE(UsesExactTest(x.size(), y.size()));
  EXPECT_NEAR(MannWhitneyP(x, y), 6.861426726741091e-05, 1e-15);
}

TEST(MannWhitneyPTest, ApproximationMeetsTheExactTestAtTheBoundary) {
  // 35 + 35 is counted, 36 + 36 approximated: shifting one sample by the
  // same amount must give nearly the same p-value either way.
  for (double shift : {0.0, 3.0, 6.0, 10.0}) {
    std::vector<double> x35, y35, x36, y36;
    for (int i = 0; i < 36; ++i) {
      if (i < 35) x35.push_back(i), y35.push_back(i + shift + 0.5);
      x36.push_back(i);
      y36.push_back(i + shift + 0.5);
    }
    EXPECT_NEAR(MannWhitneyP(x35, y35), MannWhitneyP(x36, y36), 0.02)
        << "shift " << shift;
  }
}

TEST(MannWhitneyPDeathTest, EmptySampleAborts) {
  const std::vector<double> some = {1, 2};
  EXPECT_DEATH(MannWhitneyP({}, some), "Mann-Whitney test of no samples");
}

}  // namespace
}  // namespace benchreport
