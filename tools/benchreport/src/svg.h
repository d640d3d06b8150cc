// The chart: a self-contained SVG image of the ns/op medians of one or more
// reports.
//
// One horizontal bar per benchmark and report, its length the median, with
// the 95% interval drawn over it as a whisker (none where there are too few
// samples for one). With several reports each benchmark gets one bar per
// report, side by side in the reports' order, coloured by report and named
// in a legend. The x axis is time per operation in ns with gridlines at
// round values; the y axis names the benchmarks. Everything the picture
// needs (styles included) is in the file, so a browser shows it as it is.
#ifndef BENCHREPORT_SRC_SVG_H_
#define BENCHREPORT_SRC_SVG_H_

#include <span>
#include <string>

#include "report_parser.h"

namespace benchreport {

// The chart of `reports`, which are not empty: the benchmarks in the order
// first seen across them. A bar's tooltip gives its figures in full, and
// its report's name when there are several.
std::string RenderChart(std::span<const Report> reports);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_SVG_H_
