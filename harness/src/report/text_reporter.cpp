#include "text_reporter.h"

#include <algorithm>
#include <string>

#include "bench_format.h"
#include "bench_header.h"
#include "cpu_brand.h"
#include "crash_report.h"
#include "result_line.h"
#include "standard_streams.h"

namespace harness::detail {

TextReporter::TextReporter(bool verbose, std::string_view package_path)
    : verbose_(verbose), package_path_(package_path), tests_(verbose) {}

void TextReporter::VerboseLog::Add(const LogEntry& entry) {
  WriteReport(Indent(FormatLogEntry(entry.file, entry.line, entry.message),
                     indent_.load() ? entry.depth : 0));
}

LogSink* TextReporter::LiveLog() { return verbose_ ? &verbose_log_ : nullptr; }

void TextReporter::TestStarted(const RoutineStart& test) {
  if (verbose_) WriteReport("=== RUN   " + std::string(test.name) + "\n");
  tests_.Started(test);
}

void TextReporter::TestEnded(const RoutineEnd& test) {
  const std::string text = tests_.Ended(test);
  if (!text.empty()) WriteReport(text);
}

void TextReporter::TestPaused(const RoutineStart& test) {
  if (verbose_) WriteReport("=== PAUSE " + std::string(test.name) + "\n");
}

void TextReporter::TestContinued(const RoutineStart& test) {
  if (verbose_) WriteReport("=== CONT  " + std::string(test.name) + "\n");
}

void TextReporter::BenchmarksSelected(const BenchmarkSelection& selection) {
  verbose_log_.BenchmarksStarted();
  max_procs_ = selection.max_procs;
  width_ = NameWidth(selection.names, max_procs_);
}

void TextReporter::BenchmarkStarted(const BenchmarkStart& benchmark) {
  // The names of sub-benchmarks are known only as they start: the width
  // grows to the longest seen so far, so the lines from here on line up.
  if (benchmark.depth > 0) {
    const std::string_view name = benchmark.name;
    width_ = std::max(width_, NameWidth({&name, 1}, max_procs_));
  }
  if (!verbose_) return;
  HeaderOnce();
  WriteReport(std::string(benchmark.name) + "\n");
}

void TextReporter::ProbePassed(const RoutineStart& measurement) {
  if (verbose_) return;
  HeaderOnce();
  WriteReport(NameField(measurement.name, measurement.procs, width_));
  RunningRoutine::SetLineOpen(true);
  line_open_ = true;
}

void TextReporter::Measured(const Measurement& m) {
  RunningRoutine::SetLineOpen(false);
  line_open_ = false;
  WriteReport((verbose_ ? NameField(m.name, m.procs, width_) : std::string()) +
              ResultFigures(m));
}

void TextReporter::MeasurementEnded(const RoutineEnd& measurement) {
  if (measurement.outcome == Outcome::kPass) return;
  RunningRoutine::SetLineOpen(false);
  std::string text = line_open_ ? "\n" : "";
  text += FormatResultLine(StatusWord(measurement.outcome),
                           DisplayName(measurement.name, measurement.procs),
                           measurement.elapsed);
  text += measurement.log;
  WriteReport(text);
  line_open_ = false;
}

void TextReporter::Listed(const Listing& listing) { WriteReport(listing.text); }

void TextReporter::RunEnded(const RunEnd& run) {
  WriteReport(run.passed ? "PASS\n" : "FAIL\n");
}

void TextReporter::HeaderOnce() {
  if (header_printed_) return;
  header_printed_ = true;
  WriteReport(BenchHeader(package_path_, CpuBrand()));
}

}  // namespace harness::detail
