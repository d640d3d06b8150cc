// A run report as benchreport reads it: header lines, result lines and
// everything else passed over.
//
// The report is read line by line. A header line is "key: value", the key a
// lower-case letter followed by characters that are neither white space nor
// upper case ("cpu: AMD EPYC"). A result line is a benchmark name (its first
// field, "Benchmark" followed by anything but a lower-case letter), a
// positive iteration count and value-unit pairs, the fields separated by
// spaces and tabs and the name at the start of the line:
//
// clang-format off
//   BenchmarkGeneric-4      	 1000000	         1.234 ns/op	       1 B/op	       0 allocs/op
// clang-format on
//
// A name alone on its line is how a verbose run announces a benchmark, so it
// is passed over too, as are indented test logs, verdicts and blank lines. A
// plain run prints the name field (the name, padding, a tab) before it
// measures, so text that the benchmark prints meanwhile splits the result:
// the field and the first printed line, further printed lines, then the
// figures alone on a line. The first line of figures alone after a name field
// completes it; a "--- " line or a verdict ends the wait (the benchmark
// failed or skipped), and so does the next result. A line that starts like a
// result but does not parse as one, and whose figures do not follow, is
// reported with its line number and left out. The harness leaves out ns/op when
// the time per operation is exactly 0, so a result line without it counts as 0
// ns/op. A pair whose unit is not the harness's own is a benchmark's own
// figure, kept under its unit's name.
//
// The name field ends at the line's first tab, so a name may hold spaces
// ("BenchmarkFill<int, 8>"); on a line without a tab every blank separates
// fields. A verbose run's bare name with spaces is told from a broken result
// line by what follows: the result or verdict that names it.
//
// A line that starts with "{" is an event of the JSON report (-test.v=json):
// its header event gives the header lines os, arch, pkg and cpu, and each
// result event the result its text line would, under the name that line
// shows ("BenchmarkX-4" for procs 4). Other events are passed over, and so
// is a line that is no JSON object; a result event whose figures are not
// there or not numbers is reported like a broken result line.
#ifndef BENCHREPORT_SRC_REPORT_PARSER_H_
#define BENCHREPORT_SRC_REPORT_PARSER_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "metric.h"

namespace benchreport {

struct HeaderLine {
  std::string key;
  std::string value;

  bool operator==(const HeaderLine&) const = default;
};

// All result lines of one benchmark: one sample per line for each metric the
// line carries, in the order of the lines.
struct Benchmark {
  std::string name;  // as printed, processor suffix included ("BenchmarkX-4")
  std::array<std::vector<double>, kMetricCount> samples;
  // A benchmark's own units, indexed as Report::custom_units; shorter when
  // the benchmark lacks the last ones.
  std::vector<std::vector<double>> custom;

  const std::vector<double>& Samples(Metric metric) const {
    return samples[Index(metric)];
  }
  // The samples of Report::custom_units[index], empty when there are none.
  const std::vector<double>& CustomSamples(std::size_t index) const {
    static const std::vector<double> kNone;
    return index < custom.size() ? custom[index] : kNone;
  }
};

struct Report {
  std::string source;  // the file name, or "standard input"
  // Each distinct key-value pair once, in first-seen order; a key repeats
  // only when the report gives it different values (concatenated runs).
  std::vector<HeaderLine> header;
  std::vector<Benchmark> benchmarks;  // in the order first seen
  // Units that are not the harness's own, in the order first seen.
  std::vector<std::string> custom_units;
};

struct LineError {
  int line = 0;         // from 1
  std::string message;  // why the line is not a result, without a line feed
};

struct ParsedReport {
  Report report;
  std::vector<LineError> errors;  // in line order
};

// Reads `text`, a whole report. Lines end with "\n" or "\r\n"; a last line
// without a line feed counts. Never fails: a line that is not understood is
// either passed over or, when it starts like a result line, listed in
// `errors`; a report with no result lines has no benchmarks.
ParsedReport ParseReport(std::string_view text, std::string source);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_REPORT_PARSER_H_
