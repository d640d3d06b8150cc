// The result line of a benchmark, built piece by piece with snprintf.
//
// The time per operation is printed with a width and a precision chosen by
// its magnitude: each row of the table trades one more decimal for one more
// character of width, so the integer part ends in the same column whatever
// the row, and at least four significant figures show from 0.001 up. The row
// limits sit half a unit of the last printed digit below each power of ten,
// where rounding would carry into a new integer digit (99.995 prints as
// "100.0", not "100.00").
#include "bench_format.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace harness::detail {
namespace {

[[gnu::format(printf, 1, 2)]] std::string Printf(const char* format, ...) {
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

std::string ProcsSuffix(int procs) {
  return procs == 1 ? std::string() : Printf("-%d", procs);
}

}  // namespace

std::string DisplayName(std::string_view name, int procs) {
  std::string display(name);
  display += ProcsSuffix(procs);
  return display;
}

int NameWidth(std::span<const std::string_view> names, int max_procs) {
  const int suffix = static_cast<int>(ProcsSuffix(max_procs).size());
  int longest = 0;
  for (std::string_view name : names) {
    const int length = static_cast<int>(name.size()) + suffix;
    if (length > longest) longest = length;
  }
  return longest + suffix + 1;
}

std::string NameField(std::string_view name, int procs, int width) {
  return Printf("%-*s\t", width, DisplayName(name, procs).c_str());
}

std::string FormatMetric(double y, std::string_view unit) {
  const double magnitude = std::fabs(y);
  int width = 18;
  int precision = 7;
  if (magnitude == 0 || magnitude >= 999.95) {
    width = 10;
    precision = 0;
  } else if (magnitude >= 99.995) {
    width = 12;
    precision = 1;
  } else if (magnitude >= 9.9995) {
    width = 13;
    precision = 2;
  } else if (magnitude >= 0.99995) {
    width = 14;
    precision = 3;
  } else if (magnitude >= 0.099995) {
    width = 15;
    precision = 4;
  } else if (magnitude >= 0.0099995) {
    width = 16;
    precision = 5;
  } else if (magnitude >= 0.00099995) {
    width = 17;
    precision = 6;
  }
  return Printf("%*.*f %.*s", width, precision, y,
                static_cast<int>(unit.size()), unit.data());
}

std::string ResultFigures(std::int64_t n, double ns_per_op,
                          const std::optional<MemoryFigures>& memory) {
  std::string figures = Printf("%8" PRId64, n);
  if (ns_per_op != 0) {
    figures += '\t';
    figures += FormatMetric(ns_per_op, "ns/op");
  }
  if (memory) {
    figures += Printf("\t%8" PRIu64 " B/op\t%8" PRIu64 " allocs/op",
                      memory->bytes_per_op, memory->allocs_per_op);
  }
  figures += '\n';
  return figures;
}

}  // namespace harness::detail
