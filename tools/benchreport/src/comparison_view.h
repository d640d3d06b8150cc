// A comparison as benchreport prints it: the two reports' names, a warning
// for each header line they differ in, the header lines they share, then one
// table per metric (old and new medians with their "±" reach, the change,
// the p-value, the sample counts and a geometric-mean row), the benchmarks
// found on one side only, and notes on the marks used. A change whose
// p-value is above kSignificance reads "no significant change". As CSV: one
// row per benchmark and metric with the raw figures, the warnings on
// standard error.
#ifndef BENCHREPORT_SRC_COMPARISON_VIEW_H_
#define BENCHREPORT_SRC_COMPARISON_VIEW_H_

#include "comparison.h"
#include "document.h"

namespace benchreport {

Rendered RenderComparison(const Comparison& comparison, Format format);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_COMPARISON_VIEW_H_
