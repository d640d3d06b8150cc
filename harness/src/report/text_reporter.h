// The text report: the lines a person reads.
//
// A plain run shows only what failed: the "--- FAIL" line of a test with its
// log, the result line of each benchmark measurement and the verdict. A
// verbose run (-test.v) also shows each test's "=== RUN" line, every log
// entry as it is made, every test's result line and each benchmark's bare
// name. Subtests' result lines come under their parents' (test_tree.h), and
// their log entries are indented like their result lines. The benchmark header
// comes once, when the first benchmark is reached in a verbose run and just
// before the first result line otherwise.
#ifndef HARNESS_SRC_TEXT_REPORTER_H_
#define HARNESS_SRC_TEXT_REPORTER_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "reporter.h"
#include "test_tree.h"

namespace harness::detail {

class TextReporter final : public Reporter {
 public:
  // `package_path` goes into the benchmark header.
  TextReporter(bool verbose, std::string_view package_path);

  LogSink* LiveLog() override;
  void TestStarted(const RoutineStart& test) override;
  void TestEnded(const RoutineEnd& test) override;
  void TestPaused(const RoutineStart& test) override;
  void TestContinued(const RoutineStart& test) override;
  void BenchmarksSelected(const BenchmarkSelection& selection) override;
  void BenchmarkStarted(const BenchmarkStart& benchmark) override;
  void ProbePassed(const RoutineStart& measurement) override;
  void Measured(const Measurement& measurement) override;
  void MeasurementEnded(const RoutineEnd& measurement) override;
  void Listed(const Listing& listing) override;
  void RunEnded(const RunEnd& run) override;

 private:
  // Prints each entry at once, as a verbose run shows it: a subtest's
  // indented like its result line, a sub-benchmark's, like its result and
  // failure lines, not. Every test has run once the benchmarks start.
  class VerboseLog final : public LogSink {
   public:
    void Add(const LogEntry& entry) override;
    void BenchmarksStarted() { indent_.store(false); }

   private:
    std::atomic<bool> indent_{true};
  };

  void HeaderOnce();

  const bool verbose_;
  const std::string package_path_;
  VerboseLog verbose_log_;
  TestTree tests_;
  std::int64_t max_procs_ = 1;
  int width_ = 0;
  bool header_printed_ = false;
  // A plain run prints a benchmark's name field before measuring it, so that
  // the terminal shows what is running; the line stays open until the
  // figures or the failure come.
  bool line_open_ = false;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_TEXT_REPORTER_H_
