// How benchreport writes its figures, in tables and charts alike.
//
// Medians keep about four significant digits, as the result lines print
// them, so a summary reads like the report it came from; percentages and
// p-values keep only the digits a reader can act on.
#ifndef BENCHREPORT_SRC_NUMBER_FORMAT_H_
#define BENCHREPORT_SRC_NUMBER_FORMAT_H_

#include <optional>
#include <string>
#include <string_view>

#include "metric.h"

namespace benchreport {

// A median of `metric`. For ns/op the decimals are those of the harness's
// result lines (MetricDecimals: "1234", "123.4", "12.34", "1.234", "0.1234",
// down to seven decimals); 0 is "0". B/op and allocs/op medians are whole or
// halves ("3", "2.5").
std::string FormatValue(double value, Metric metric);

// A median in `unit`: as FormatValue of its metric, and for a benchmark's own
// unit with the decimals of ns/op.
std::string FormatValue(double value, std::string_view unit);

// A RelativeSpread: "±?" for nullopt, "±0%", one decimal below 9.95% ("±3.2%"),
// none from there ("±12%"), "±inf%" for infinity.
std::string FormatSpread(const std::optional<double>& spread);

// A relative change in percent with its sign, two decimals: "+3.25%",
// "-10.00%", "+0.00%", "+inf%".
std::string FormatChange(double change);

// A p-value with three decimals ("0.048", "1.000"); "<0.001" for what would
// round to 0.000.
std::string FormatP(double p);

// A ratio with two decimals and an x: "2.30x".
std::string FormatRatio(double ratio);

// `value` to 15 significant digits, trailing zeros dropped ("3.56", "1e-07",
// "inf"), for machine-readable output: as many digits as a double carries
// faithfully, so that the mean of 3.51 and 3.61 reads 3.56 and not
// 3.5599999999999996.
std::string FormatFull(double value);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_NUMBER_FORMAT_H_
