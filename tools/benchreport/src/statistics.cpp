// Order statistics and rank sums.
//
// The interval rank walks the binomial(n, 1/2) distribution up from 0 until
// both tails together pass 1 - kConfidence. Each probability is taken from
// its logarithm, log C(n, j) - n log 2 through lgamma, so that no term
// underflows however many samples there are (2^-n alone does from n = 1075).
//
// For the U test the pooled values are ranked once, tied values sharing the
// mean of their ranks. Mean ranks are whole or halves, so twice the rank is
// always a whole number and the exact distribution can be counted: the
// number of ways to pick k of the pooled values with a given sum of doubled
// ranks, built up one value at a time as in a subset-sum count.
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace benchreport {
namespace {

void CheckNotEmpty(std::size_t size, const char* what, const char* file,
                   int line) {
  if (size == 0) {
    std::fprintf(stderr, "%s:%d: benchreport: %s of no samples\n", file, line,
                 what);
    std::abort();
  }
}

double MedianOfSorted(const std::vector<double>& sorted) {
  const std::size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

struct Ranked {
  long doubled_sum_x = 0;          // the rank sum of x, doubled
  std::vector<long> doubled_rank;  // one per pooled value, in value order
  double tie_term = 0;             // the sum of t^3 - t over tie groups
  bool all_tied = false;
};

Ranked Rank(std::span<const double> x, std::span<const double> y) {
  std::vector<std::pair<double, bool>> pooled;  // value, is from x
  pooled.reserve(x.size() + y.size());
  for (double value : x) pooled.emplace_back(value, true);
  for (double value : y) pooled.emplace_back(value, false);
  std::sort(pooled.begin(), pooled.end());

  Ranked ranked;
  ranked.doubled_rank.reserve(pooled.size());
  for (std::size_t start = 0; start < pooled.size();) {
    std::size_t end = start + 1;
    while (end < pooled.size() && pooled[end].first == pooled[start].first) {
      ++end;
    }
    // Ranks start + 1 to end share their mean, (start + 1 + end) / 2.
    const long doubled = static_cast<long>(start + 1 + end);
    for (std::size_t i = start; i < end; ++i) {
      ranked.doubled_rank.push_back(doubled);
      if (pooled[i].second) ranked.doubled_sum_x += doubled;
    }
    const double t = static_cast<double>(end - start);
    ranked.tie_term += t * t * t - t;
    ranked.all_tied = start == 0 && end == pooled.size();
    start = end;
  }
  return ranked;
}

// P(S <= observed) and P(S >= observed) for S the sum of doubled ranks of
// `k` values drawn without replacement from `doubled_rank`.
std::pair<double, double> ExactTails(const std::vector<long>& doubled_rank,
                                     std::size_t k, long observed) {
  std::vector<long> largest = doubled_rank;
  std::sort(largest.begin(), largest.end(), std::greater<>());
  long max_sum = 0;
  for (std::size_t i = 0; i < k; ++i) max_sum += largest[i];
  const std::size_t width = static_cast<std::size_t>(max_sum) + 1;

  // ways[c * width + s]: subsets of c of the values so far with sum s.
  std::vector<double> ways((k + 1) * width, 0.0);
  ways[0] = 1;
  std::size_t seen = 0;
  for (long rank : doubled_rank) {
    ++seen;
    const auto step = static_cast<std::size_t>(rank);
    for (std::size_t c = std::min(seen, k); c >= 1; --c) {
      double* to = &ways[c * width];
      const double* from = &ways[(c - 1) * width];
      for (std::size_t s = width - 1; s >= step; --s) to[s] += from[s - step];
    }
  }
  const double* last = &ways[k * width];
  double total = 0;
  double at_most = 0;
  double at_least = 0;
  for (std::size_t s = 0; s < width; ++s) {
    total += last[s];
    if (static_cast<long>(s) <= observed) at_most += last[s];
    if (static_cast<long>(s) >= observed) at_least += last[s];
  }
  return {at_most / total, at_least / total};
}

// Doubled ranks are at most 2N, so picking k of N values gives sums up to
// k(2N - k + 1), and each of the N values updates k rows of that width.
double ExactCost(std::size_t m, std::size_t n) {
  const double k = static_cast<double>(std::min(m, n));
  const double total = static_cast<double>(m + n);
  return total * k * (k * (2 * total - k + 1) + 1);
}

constexpr double kExactBudget = 1e7;

}  // namespace

bool UsesExactTest(std::size_t m, std::size_t n) {
  return ExactCost(m, n) <= kExactBudget;
}

Estimate EstimateMedian(std::vector<double> samples) {
  CheckNotEmpty(samples.size(), "median", __FILE__, __LINE__);
  std::sort(samples.begin(), samples.end());
  Estimate estimate;
  estimate.samples = samples.size();
  estimate.median = MedianOfSorted(samples);
  if (const std::size_t k = MedianIntervalRank(samples.size()); k > 0) {
    estimate.interval = Interval{samples[k - 1], samples[samples.size() - k]};
  }
  return estimate;
}

std::size_t MedianIntervalRank(std::size_t n) {
  const double tail_budget = (1 - kConfidence) / 2;
  const double count = static_cast<double>(n);
  const double log_scale = std::lgamma(count + 1) - count * std::log(2.0);
  double below = 0;  // P(B <= j)
  std::size_t k = 0;
  for (std::size_t j = 0; 2 * j < n; ++j) {
    const double jj = static_cast<double>(j);
    below +=
        std::exp(log_scale - std::lgamma(jj + 1) - std::lgamma(count - jj + 1));
    // [x(j+1), x(n-j)] misses the median when B <= j or B >= n - j.
    if (below > tail_budget) break;
    k = j + 1;
  }
  return k;
}

double MannWhitneyP(std::span<const double> x, std::span<const double> y) {
  CheckNotEmpty(x.size(), "Mann-Whitney test", __FILE__, __LINE__);
  CheckNotEmpty(y.size(), "Mann-Whitney test", __FILE__, __LINE__);
  const Ranked ranked = Rank(x, y);
  if (ranked.all_tied) return 1;

  const double m = static_cast<double>(x.size());
  const double n = static_cast<double>(y.size());
  const long doubled_sum_x = ranked.doubled_sum_x;

  if (UsesExactTest(x.size(), y.size())) {
    // The count costs in proportion to the size of the sample picked, and
    // the smaller one's tails are the larger one's swapped.
    std::size_t k = x.size();
    long observed = doubled_sum_x;
    if (y.size() < x.size()) {
      k = y.size();
      const long all = static_cast<long>(ranked.doubled_rank.size()) *
                       static_cast<long>(ranked.doubled_rank.size() + 1);
      observed = all - doubled_sum_x;
    }
    const auto [at_most, at_least] =
        ExactTails(ranked.doubled_rank, k, observed);
    return std::min(1.0, 2 * std::min(at_most, at_least));
  }
  const double u = static_cast<double>(doubled_sum_x) / 2 - m * (m + 1) / 2;
  const double total = m + n;
  const double variance =
      m * n / 12 * ((total + 1) - ranked.tie_term / (total * (total - 1)));
  const double distance = std::max(0.0, std::fabs(u - m * n / 2) - 0.5);
  return std::min(1.0, std::erfc(distance / std::sqrt(2 * variance)));
}

}  // namespace benchreport
