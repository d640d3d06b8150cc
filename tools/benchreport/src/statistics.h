// The statistics benchreport reports: the median of a sample with a
// distribution-free confidence interval, and the Mann-Whitney U test of
// whether two samples come from the same distribution.
//
// Benchmark timings are skewed (a run can only be slowed down, never sped up,
// by a busy machine) and often tied, so nothing here assumes a normal
// distribution: the interval comes from order statistics, the test from
// ranks.
#ifndef BENCHREPORT_SRC_STATISTICS_H_
#define BENCHREPORT_SRC_STATISTICS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace benchreport {

// The confidence level of every interval benchreport reports.
inline constexpr double kConfidence = 0.95;

// The fewest samples whose median gets an interval: with 5, the widest
// interval, from the smallest to the largest sample, covers the median only
// with probability 1 - 2 / 2^5 = 93.75%.
inline constexpr std::size_t kMinIntervalSamples = 6;

struct Interval {
  double low = 0;
  double high = 0;
};

struct Estimate {
  std::size_t samples = 0;
  double median = 0;  // the mean of the two middle samples when even
  // [x(k), x(n+1-k)] for k = MedianIntervalRank(n); nullopt when n is below
  // kMinIntervalSamples.
  std::optional<Interval> interval;
};

// The median of `samples` with its interval. Aborts when `samples` is empty.
Estimate EstimateMedian(std::vector<double> samples);

// The largest k for which the order statistics x(k) and x(n+1-k) (counted
// from 1) of n samples enclose the population median with probability at
// least kConfidence, whatever the distribution: that probability is
// P(k <= B <= n-k) for B binomial(n, 1/2). 0 when no k reaches it, which is
// when n is below kMinIntervalSamples.
std::size_t MedianIntervalRank(std::size_t n);

// The two-sided p-value of the Mann-Whitney U test on `x` and `y`: the
// probability, were both drawn from one distribution, of a rank sum at
// least as far from its mean as the one observed. Tied values share their
// mean rank. Where UsesExactTest, the p-value is exact: the rank sum's
// distribution over every split of the pooled ranks, ties included.
// Elsewhere, the normal approximation with the variance corrected for ties
// and a continuity correction of 1/2. 1 when every value is the same.
// Aborts when either sample is empty.
double MannWhitneyP(std::span<const double> x, std::span<const double> y);

// Whether samples of sizes m and n get the exact test: when counting the
// distribution takes at most about ten million additions, as it does up to
// 35 values on each side, 20 against 96 or 5 against 443. Past that the
// normal approximation is within 0.003 of the exact p-value for samples of
// like size, and within about 0.01 when one has only 5 values.
bool UsesExactTest(std::size_t m, std::size_t n);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_STATISTICS_H_
