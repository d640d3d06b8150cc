// How many decimals a per-operation figure (ns/op and the like) shows: at
// least four significant digits from 0.001 up, as the result lines print it
// and as benchreport summarises it.
#ifndef HARNESS_SRC_SUPPORT_METRIC_DECIMALS_H_
#define HARNESS_SRC_SUPPORT_METRIC_DECIMALS_H_

namespace harness::detail {

// The decimals for `value`, by the first row that fits its magnitude |value|:
//   0 or >= 999.95 -> 0    >= 99.995 -> 1       >= 9.9995 -> 2
//   >= 0.99995 -> 3        >= 0.099995 -> 4     >= 0.0099995 -> 5
//   >= 0.00099995 -> 6     otherwise (NaN too) -> 7
int MetricDecimals(double value);

}  // namespace harness::detail

#endif  // HARNESS_SRC_SUPPORT_METRIC_DECIMALS_H_
