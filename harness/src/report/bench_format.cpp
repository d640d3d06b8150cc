// The result line of a benchmark, built piece by piece with snprintf.
//
// The time per operation is printed with the decimals its magnitude calls for
// (MetricDecimals) and one more character of width for each decimal, so the
// integer part ends in the same column, the tenth, whatever the row.
#include "bench_format.h"

#include <cinttypes>

#include "metric_decimals.h"
#include "printf.h"

namespace harness::detail {
namespace {

std::string ProcsSuffix(std::int64_t procs) {
  return procs == 1 ? std::string() : Printf("-%" PRId64, procs);
}

}  // namespace

std::string DisplayName(std::string_view name, std::int64_t procs) {
  std::string display(name);
  display += ProcsSuffix(procs);
  return display;
}

int NameWidth(std::span<const std::string_view> names, std::int64_t max_procs) {
  const int suffix = static_cast<int>(ProcsSuffix(max_procs).size());
  int longest = 0;
  for (std::string_view name : names) {
    const int length = static_cast<int>(name.size()) + suffix;
    if (length > longest) longest = length;
  }
  return longest + suffix + 1;
}

std::string NameField(std::string_view name, std::int64_t procs, int width) {
  return Printf("%-*s\t", width, DisplayName(name, procs).c_str());
}

std::string FormatMetric(double y, std::string_view unit) {
  const int precision = MetricDecimals(y);
  const int width = precision == 0 ? 10 : 11 + precision;
  return Printf("%*.*f %.*s", width, precision, y,
                static_cast<int>(unit.size()), unit.data());
}

std::string ResultFigures(const Measurement& m, bool cpu_time) {
  std::string figures = Printf("%8" PRId64, m.n);
  const auto column = [&figures](double value, std::string_view unit) {
    figures += '\t';
    figures += FormatMetric(value, unit);
  };
  if (m.ns_per_op != 0) column(m.ns_per_op, "ns/op");
  if (cpu_time && m.cpu_ns_per_op) column(*m.cpu_ns_per_op, "cpu-ns/op");
  if (m.mb_per_s) column(*m.mb_per_s, "MB/s");
  if (m.memory) {
    figures += Printf("\t%8" PRIu64 " B/op\t%8" PRIu64 " allocs/op",
                      m.memory->bytes_per_op, m.memory->allocs_per_op);
  }
  if (m.counters) {
    column(m.counters->instructions_per_op, "instructions/op");
    column(m.counters->cycles_per_op, "cycles/op");
    column(m.counters->branch_misses_per_op, "branch-misses/op");
  }
  for (const CustomMetric& metric : m.metrics) {
    column(metric.value, metric.unit);
  }
  figures += '\n';
  return figures;
}

}  // namespace harness::detail
