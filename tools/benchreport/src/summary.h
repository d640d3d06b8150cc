// The summary of one report: per benchmark, the median of each metric with
// its interval, and what the benchmark costs against a baseline.
//
// Benchmarks are compared only with others run at the same processor count,
// the "-N" that ends a name ("BenchmarkGeneric-4"; none for one processor):
// the baseline is one benchmark per processor count, either the one whose
// name without that suffix is the one asked for or, by default, the fastest
// by median ns/op (the first of equals).
#ifndef BENCHREPORT_SRC_SUMMARY_H_
#define BENCHREPORT_SRC_SUMMARY_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "metric.h"
#include "report_parser.h"
#include "statistics.h"

namespace benchreport {

// A median is flagged as noisy when its interval reaches further than this
// fraction of the median on either side.
inline constexpr double kNoiseLimit = 0.05;

// How far the interval reaches from the median, as a fraction of it: the
// larger of the distances to its ends. Nullopt without an interval; 0 when
// the interval is a point; infinity when only the median is 0.
std::optional<double> RelativeSpread(const Estimate& estimate);

// Whether RelativeSpread exceeds kNoiseLimit.
bool IsNoisy(const Estimate& estimate);

struct SummaryRow {
  std::string name;
  std::size_t samples = 0;  // result lines
  // One per metric, nullopt for B/op and allocs/op when no line had them.
  std::array<std::optional<Estimate>, kMetricCount> metrics;
  // One per Summary::custom_units, nullopt when no line of this benchmark
  // had the unit.
  std::vector<std::optional<Estimate>> custom;
  // Median ns/op over the baseline's; nullopt when the processor count has
  // no baseline or the baseline's median is 0.
  std::optional<double> relative;
  bool is_baseline = false;
  bool noisy = false;  // IsNoisy of ns/op

  const Estimate& Ns() const { return *metrics[Index(Metric::kNsPerOp)]; }
};

struct Summary {
  std::vector<HeaderLine> header;
  std::vector<SummaryRow> rows;           // in the report's order
  std::vector<std::string> custom_units;  // Report::custom_units
  // The baseline as asked for, without processor suffix; empty when it is
  // the fastest.
  std::string baseline;
  // The benchmark the relative cost is against, when every row has the same
  // processor count; empty when there are several.
  std::string baseline_name;
};

// "-4" for "BenchmarkX-4", "" for "BenchmarkX" or "BenchmarkX-".
std::string_view ProcessorSuffix(std::string_view name);

// Summarises `report`, which has at least one benchmark, against the
// baseline `baseline` (with or without a processor suffix; empty for the
// fastest). Returns the error message when no benchmark is `baseline`.
std::variant<Summary, std::string> Summarise(const Report& report,
                                             std::string_view baseline);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_SUMMARY_H_
