/*
 * Picks the significant slowdowns out of a comparison and words them as error lines; an empty list
 * gives an empty string.
 */
#include "gate.h"

#include "printf.h"

namespace benchreport {

using harness::detail::Printf;

std::vector<Regression> Regressions(const Comparison& comparison,
                                    double threshold) {
  std::vector<Regression> regressions;
  for (const MetricComparison& metric : comparison.metrics) {
    // Growth in other metrics never trips the gate.
    if (metric.unit != Unit(Metric::kNsPerOp)) continue;
    for (const ComparisonRow& row : metric.rows) {
      // Both limits are strict, so a change equal to the threshold passes. Faster benchmarks have
      // a negative change and fall below any threshold of 0 or more.
      if (row.change > threshold && row.p < kSignificance) {
        regressions.push_back({row.name, row.change, row.p});
      }
    }
  }
  return regressions;
}

std::string DescribeRegressions(const Comparison& comparison,
                                const std::vector<Regression>& regressions,
                                double threshold) {
  std::string text;
  for (const Regression& regression : regressions) {
    text += Printf(
        "benchreport: %s is %.2f%% slower in %s than in %s (p = "
        "%.3f), more than the %g%% allowed\n",
        regression.name.c_str(), 100 * regression.change,
        comparison.new_source.c_str(), comparison.old_source.c_str(),
        regression.p, 100 * threshold);
  }
  return text;
}

}  // namespace benchreport
