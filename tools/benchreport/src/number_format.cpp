// Figures as text, through snprintf. The ns/op decimals come from the rule
// the harness follows for its result lines, so a summary cannot drift from
// the report it summarises.
#include "number_format.h"

#include <cmath>

#include "metric_decimals.h"
#include "printf.h"

namespace benchreport {

using harness::detail::MetricDecimals;
using harness::detail::Printf;

std::string FormatValue(double value, Metric metric) {
  if (IsCount(metric)) {
    return Printf(value == std::floor(value) ? "%.0f" : "%.1f", value);
  }
  return Printf("%.*f", MetricDecimals(value), value);
}

std::string FormatValue(double value, std::string_view unit) {
  return FormatValue(value, MetricOfUnit(unit).value_or(Metric::kNsPerOp));
}

std::string FormatSpread(const std::optional<double>& spread) {
  if (!spread) return "±?";
  if (std::isinf(*spread)) return "±inf%";
  const double percent = *spread * 100;
  if (percent == 0) return "±0%";
  return Printf(percent < 9.95 ? "±%.1f%%" : "±%.0f%%", percent);
}

std::string FormatChange(double change) {
  if (std::isinf(change)) return change > 0 ? "+inf%" : "-inf%";
  return Printf("%+.2f%%", change * 100);
}

std::string FormatP(double p) {
  return p < 0.0005 ? "<0.001" : Printf("%.3f", p);
}

std::string FormatRatio(double ratio) { return Printf("%.2fx", ratio); }

std::string FormatFull(double value) { return Printf("%.15g", value); }

}  // namespace benchreport
