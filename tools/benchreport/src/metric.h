// The figures of a result line that benchreport summarises.
//
// A result line carries value-unit pairs after its iteration count; three
// units are understood, each a Metric. Anything a report measures in another
// unit is read past, so a report that adds figures of its own still loads.
#ifndef BENCHREPORT_SRC_METRIC_H_
#define BENCHREPORT_SRC_METRIC_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace benchreport {

enum class Metric { kNsPerOp, kBytesPerOp, kAllocsPerOp };

inline constexpr std::size_t kMetricCount = 3;
inline constexpr std::array<Metric, kMetricCount> kMetrics = {
    Metric::kNsPerOp, Metric::kBytesPerOp, Metric::kAllocsPerOp};

// The unit as a result line writes it: "ns/op", "B/op" or "allocs/op".
constexpr std::string_view Unit(Metric metric) {
  switch (metric) {
    case Metric::kNsPerOp:
      return "ns/op";
    case Metric::kBytesPerOp:
      return "B/op";
    case Metric::kAllocsPerOp:
      return "allocs/op";
  }
  return "";
}

// The metric written as `unit`, or nullopt for a unit benchreport ignores.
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
constexpr bool IsCount(Metric metric) { return metric != Metric::kNsPerOp; }

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_METRIC_H_
