// The result line of a benchmark:
//
// clang-format off
//   BenchmarkGeneric-4      	 1000000	         1.234 ns/op	       0 B/op	       0 allocs/op
// clang-format on
//
// The name field is left-aligned to a width shared by all selected
// benchmarks; then "%8d" for N; then ns/op in a format chosen by its
// magnitude so that integer parts end in the same column; then, each only
// when the measurement has it, MB/s in the same format, the memory
// statistics as "%8d B/op\t%8d allocs/op", the hardware counts
// (instructions/op, cycles/op, branch-misses/op) and the custom metrics in
// the byte order of their units, all in the format of ns/op. With
// -test.benchcpu, cpu-ns/op follows ns/op.
#ifndef HARNESS_SRC_BENCH_FORMAT_H_
#define HARNESS_SRC_BENCH_FORMAT_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "reporter.h"

namespace harness::detail {

// The displayed name: "name-procs", or the bare name when procs is 1.
std::string DisplayName(std::string_view name, std::int64_t procs);

// W = L + E + 1: L is the length of the longest of `names` with the suffix for
// `max_procs`, E the length of that suffix (0 when max_procs is 1).
int NameWidth(std::span<const std::string_view> names, std::int64_t max_procs);

// "%-*s\t" of DisplayName(name, procs).
std::string NameField(std::string_view name, std::int64_t procs, int width);

// "%*.*f %s" of y and its unit: MetricDecimals(y) decimals in a width that
// ends the integer part in the tenth column, "%10.0f %s" for no decimals up
// to "%18.7f %s" for seven.
std::string FormatMetric(double y, std::string_view unit);

// Everything after the name field, line feed included: "%8d" of n; unless
// ns_per_op is exactly 0, a tab and FormatMetric(ns_per_op, "ns/op"); with
// `cpu_time`, cpu-ns/op where the measurement has it; then each further
// column of `m` that it has, after a tab.
std::string ResultFigures(const Measurement& m, bool cpu_time = false);

}  // namespace harness::detail

#endif  // HARNESS_SRC_BENCH_FORMAT_H_
