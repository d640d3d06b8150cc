// Figures as text, through snprintf.
//
// The ns/op decimals change where rounding would carry into a new integer
// digit (99.995 prints as "100.0", not "100.00"), the rule the harness
// follows for its result lines.
#include "number_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace benchreport {

std::string Printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(static_cast<std::size_t>(size), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

std::string FormatValue(double value, Metric metric) {
  if (IsCount(metric)) {
    return Printf(value == std::floor(value) ? "%.0f" : "%.1f", value);
  }
  const double magnitude = std::fabs(value);
  int precision = 7;
  if (magnitude == 0 || magnitude >= 999.95) {
    precision = 0;
  } else if (magnitude >= 99.995) {
    precision = 1;
  } else if (magnitude >= 9.9995) {
    precision = 2;
  } else if (magnitude >= 0.99995) {
    precision = 3;
  } else if (magnitude >= 0.099995) {
    precision = 4;
  } else if (magnitude >= 0.0099995) {
    precision = 5;
  } else if (magnitude >= 0.00099995) {
    precision = 6;
  }
  return Printf("%.*f", precision, value);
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
