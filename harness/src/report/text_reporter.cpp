#include "text_reporter.h"

#include <string>

#include "bench_format.h"
#include "bench_header.h"
#include "cpu_brand.h"
#include "crash_report.h"
#include "result_line.h"
#include "standard_streams.h"

namespace harness::detail {

namespace {

const char* StatusWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPass:
      return "PASS";
    case Outcome::kFail:
      return "FAIL";
    case Outcome::kSkip:
      return "SKIP";
  }
  return "FAIL";
}

}  // namespace

TextReporter::TextReporter(bool verbose, std::string_view package_path)
    : verbose_(verbose), package_path_(package_path) {}

void TextReporter::VerboseLog::Add(const char* file, int line,
                                   std::string_view message) {
  WriteReport(FormatLogEntry(file, line, message));
}

LogSink* TextReporter::LiveLog() { return verbose_ ? &verbose_log_ : nullptr; }

void TextReporter::TestStarted(const RoutineStart& test) {
  if (verbose_) WriteReport("=== RUN   " + std::string(test.name) + "\n");
}

void TextReporter::TestEnded(const RoutineEnd& test) {
  const std::string line =
      FormatResultLine(StatusWord(test.outcome), test.name, test.elapsed);
  if (verbose_) {
    WriteReport(line);
  } else if (test.outcome == Outcome::kFail) {
    WriteReport(line + std::string(test.log));
  }
}

void TextReporter::BenchmarksSelected(const BenchmarkSelection& selection) {
  width_ = NameWidth(selection.names, selection.max_procs);
}

void TextReporter::BenchmarkStarted(const BenchmarkStart& benchmark) {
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
