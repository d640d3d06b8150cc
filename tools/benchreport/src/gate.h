// The regression gate: whether a comparison shows a benchmark significantly
// slower than before by more than a threshold, so that CI can stop there.
//
// A benchmark regresses when its ns/op median grew by more than the
// threshold and the Mann-Whitney U test gives p < kSignificance, so that a
// slower run by chance does not stop a pipeline. That needs several samples
// on each side (-test.count=6 or more): with few, no p-value gets that low.
#ifndef BENCHREPORT_SRC_GATE_H_
#define BENCHREPORT_SRC_GATE_H_

#include <string>
#include <vector>

#include "comparison.h"

namespace benchreport {

struct Regression {
  std::string name;
  double change = 0;  // of the ns/op medians, as a fraction
  double p = 1;
};

// The benchmarks of `comparison` that regressed by more than `threshold` (a
// fraction: 0.05 for 5%), in the old report's order.
std::vector<Regression> Regressions(const Comparison& comparison,
                                    double threshold);

// One line per regression, for standard error: "benchreport: BenchmarkX is
// 7.20% slower in new.txt than in old.txt (p = 0.004), more than the 5%
// allowed\n".
std::string DescribeRegressions(const Comparison& comparison,
                                const std::vector<Regression>& regressions,
                                double threshold);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_GATE_H_
