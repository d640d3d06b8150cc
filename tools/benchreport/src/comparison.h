// The comparison of two reports: for each benchmark in both, whether each
// metric changed, by how much, and how sure that is.
//
// A change counts as significant when the Mann-Whitney U test gives a
// p-value of at most kSignificance: below that, a difference as large as the
// one seen would be rare if the two runs measured the same thing. The change
// itself is that of the medians, in percent of the old one. The geometric
// mean of the medians sums up a metric over all benchmarks, each benchmark
// weighing the same however fast it is.
#ifndef BENCHREPORT_SRC_COMPARISON_H_
#define BENCHREPORT_SRC_COMPARISON_H_

#include <optional>
#include <string>
#include <vector>

#include "metric.h"
#include "report_parser.h"
#include "statistics.h"

namespace benchreport {

inline constexpr double kSignificance = 0.05;

struct ComparisonRow {
  std::string name;
  Estimate old_value;
  Estimate new_value;
  // (new - old) / old of the medians: 0 when both are 0, +infinity when only
  // the old one is.
  double change = 0;
  double p = 1;              // MannWhitneyP of the two samples
  bool significant = false;  // p <= kSignificance
  bool noisy = false;        // IsNoisy of either side
};

struct GeometricMeans {
  double old_value = 0;
  double new_value = 0;
  double change = 0;  // new / old - 1
};

struct MetricComparison {
  std::string unit{Unit(Metric::kNsPerOp)};
  std::vector<ComparisonRow> rows;  // in the old report's order
  // Over the rows whose medians are both above 0; nullopt when none is.
  std::optional<GeometricMeans> geomean;
  std::size_t left_out_of_geomean = 0;  // rows with a median of 0
  // Every sample of every row is 0 on both sides, as allocs/op mostly is:
  // the text forms say so in a line instead of a table.
  bool all_zero = false;
};

// A header key whose values differ, each side's values joined by ", " and
// empty when that report lacks the key.
struct HeaderDifference {
  std::string key;
  std::string old_value;
  std::string new_value;
};

struct Comparison {
  std::string old_source;
  std::string new_source;
  std::vector<HeaderLine> common_header;  // lines both reports have
  std::vector<HeaderDifference> differences;
  // ns/op first; then the harness's other units in their column order and
  // the benchmarks' own units in the old report's order of first appearance,
  // each for the benchmarks that have it in both reports, and only when some
  // do.
  std::vector<MetricComparison> metrics;
  std::vector<std::string> only_old;  // benchmarks missing from the new report
  std::vector<std::string> only_new;  // and the other way round
};

// Compares `old_report` with `new_report`.
Comparison Compare(const Report& old_report, const Report& new_report);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_COMPARISON_H_
