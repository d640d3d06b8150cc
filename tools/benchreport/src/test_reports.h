// Reports built by hand, for the unit tests of what reads them.
#ifndef BENCHREPORT_SRC_TEST_REPORTS_H_
#define BENCHREPORT_SRC_TEST_REPORTS_H_

#include <string>
#include <utility>
#include <vector>

#include "metric.h"
#include "report_parser.h"

namespace benchreport {

// A benchmark with the given samples per metric; an empty list means the
// metric was not reported.
inline Benchmark MakeBenchmark(const std::string& name, std::vector<double> ns,
                               std::vector<double> bytes = {},
                               std::vector<double> allocs = {}) {
  Benchmark benchmark;
  benchmark.name = name;
  benchmark.samples[Index(Metric::kNsPerOp)] = std::move(ns);
  benchmark.samples[Index(Metric::kBytesPerOp)] = std::move(bytes);
  benchmark.samples[Index(Metric::kAllocsPerOp)] = std::move(allocs);
  return benchmark;
}

inline Report MakeReport(const char* source,
                         std::vector<Benchmark> benchmarks) {
  Report report;
  report.source = source;
  report.header = {{"pkg", "example.org/x"}};
  report.benchmarks = std::move(benchmarks);
  return report;
}

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_TEST_REPORTS_H_
