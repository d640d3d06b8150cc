// The figures of a result line that benchreport summarises.
//
// A result line carries value-unit pairs after its iteration count; the
// harness's own units are understood, each a Metric: the time, the
// CPU time (-test.benchcpu), the throughput, the memory columns and the
// hardware counts. A unit of any other
// name is a benchmark's own (ReportMetric) and is carried by its name; the
// harness prints those after its own columns.
#ifndef BENCHREPORT_SRC_METRIC_H_
#define BENCHREPORT_SRC_METRIC_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace benchreport {

// In the order of the result line's columns.
enum class Metric {
  kNsPerOp,
  kCpuNsPerOp,
  kMbPerS,
  kBytesPerOp,
  kAllocsPerOp,
  kInstructionsPerOp,
  kCyclesPerOp,
  kBranchMissesPerOp,
};

inline constexpr std::size_t kMetricCount = 8;
inline constexpr std::array<Metric, kMetricCount> kMetrics = {
    Metric::kNsPerOp,     Metric::kCpuNsPerOp,       Metric::kMbPerS,
    Metric::kBytesPerOp,  Metric::kAllocsPerOp,      Metric::kInstructionsPerOp,
    Metric::kCyclesPerOp, Metric::kBranchMissesPerOp};

// The unit as a result line writes it: "ns/op", "MB/s", "B/op", ...
constexpr std::string_view Unit(Metric metric) {
  switch (metric) {
    case Metric::kNsPerOp:
      return "ns/op";
    case Metric::kCpuNsPerOp:
      return "cpu-ns/op";
    case Metric::kMbPerS:
      return "MB/s";
    case Metric::kBytesPerOp:
      return "B/op";
    case Metric::kAllocsPerOp:
      return "allocs/op";
    case Metric::kInstructionsPerOp:
      return "instructions/op";
    case Metric::kCyclesPerOp:
      return "cycles/op";
    case Metric::kBranchMissesPerOp:
      return "branch-misses/op";
  }
  return "";
}

// The metric written as `unit`, or nullopt for a benchmark's own unit.
constexpr std::optional<Metric> MetricOfUnit(std::string_view unit) {
  for (Metric metric : kMetrics) {
    if (Unit(metric) == unit) return metric;
  }
  return std::nullopt;
}

// Position of `metric` in kMetrics, for arrays indexed by metric.
constexpr std::size_t Index(Metric metric) {
  return static_cast<std::size_t>(metric);
}

// B/op and allocs/op are whole counts per operation rounded down, so their
// medians print without decimals unless two middle samples differ.
constexpr bool IsCount(Metric metric) {
  return metric == Metric::kBytesPerOp || metric == Metric::kAllocsPerOp;
}

// Whether a larger value is the better one: for a rate, a unit ending in
// "/s" as MB/s does; for every other unit the smaller value is.
constexpr bool HigherIsBetter(std::string_view unit) {
  return unit.ends_with("/s");
}

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_METRIC_H_
