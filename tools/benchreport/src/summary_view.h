// The summary as benchreport prints it: the report's header lines, one row
// per benchmark with each metric's median and "±" reach, the relative cost,
// a "noisy" mark where the ns/op interval is wide, and notes on the marks
// used. As CSV: the medians with both interval ends, the relative cost and
// whether the row is a baseline or noisy.
#ifndef BENCHREPORT_SRC_SUMMARY_VIEW_H_
#define BENCHREPORT_SRC_SUMMARY_VIEW_H_

#include "document.h"
#include "summary.h"

namespace benchreport {

Rendered RenderSummary(const Summary& summary, Format format);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_SUMMARY_VIEW_H_
