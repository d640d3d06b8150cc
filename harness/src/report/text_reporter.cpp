#include "text_reporter.h"

#include <string>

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

void TextReporter::TestStarted(std::string_view name, int) {
  if (verbose_) WriteReport("=== RUN   " + std::string(name) + "\n");
}

void TextReporter::TestEnded(std::string_view name, int, Outcome outcome,
                             std::chrono::nanoseconds elapsed,
                             std::string_view log) {
  if (verbose_) {
    WriteReport(FormatResultLine(StatusWord(outcome), name, elapsed));
  } else if (outcome == Outcome::kFail) {
    WriteReport(FormatResultLine(StatusWord(outcome), name, elapsed) +
                std::string(log));
  }
}

void TextReporter::BenchmarksSelected(std::span<const std::string_view> names,
                                      int max_procs) {
  width_ = NameWidth(names, max_procs);
}

void TextReporter::BenchmarkStarted(std::string_view name) {
  if (!verbose_) return;
  HeaderOnce();
  WriteReport(std::string(name) + "\n");
}

void TextReporter::MeasurementStarted(std::string_view, int) {}

void TextReporter::ProbePassed(std::string_view name, int procs) {
  if (verbose_) return;
  HeaderOnce();
  WriteReport(NameField(name, procs, width_));
  RunningRoutine::SetLineOpen(true);
  line_open_ = true;
}

void TextReporter::Measured(const Measurement& m) {
  RunningRoutine::SetLineOpen(false);
  line_open_ = false;
  WriteReport((verbose_ ? NameField(m.name, m.procs, width_) : std::string()) +
              ResultFigures(m.n, m.ns_per_op, m.memory));
}

void TextReporter::MeasurementEnded(std::string_view name, int procs,
                                    Outcome outcome,
                                    std::chrono::nanoseconds elapsed,
                                    std::string_view log) {
  if (outcome == Outcome::kPass) return;
  RunningRoutine::SetLineOpen(false);
  std::string text = line_open_ ? "\n" : "";
  text +=
      FormatResultLine(StatusWord(outcome), DisplayName(name, procs), elapsed);
  text += log;
  WriteReport(text);
  line_open_ = false;
}

void TextReporter::RunEnded(bool passed) {
  WriteReport(passed ? "PASS\n" : "FAIL\n");
}

void TextReporter::HeaderOnce() {
  if (header_printed_) return;
  header_printed_ = true;
  WriteReport(BenchHeader(package_path_, CpuBrand()));
}

}  // namespace harness::detail
