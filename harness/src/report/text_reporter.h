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
#include <vector>

#include "abrupt_end.h"
#include "prepared_text.h"
#include "reporter.h"
#include "test_tree.h"

namespace harness::detail {

// When the run ends abruptly (abrupt_end.h) the report's finish hook writes
// its last words: what stdio still held for standard output, a "--- FAIL"
// line for each routine in flight (running_routines.h), with what it logged
// and, for an exit, an entry saying so, then the FAIL verdict. The hook
// cannot format anything, so the report prepares the pieces of those lines
// when it is made, and the run copies each routine's name and kept log in
// when the routine starts. A verbose run has shown the entries of the
// routines whose events reached it; of the others (a parallel test's, which
// reach the report when it ends) its last words show the "=== RUN" or
// "=== CONT" line and the log so far before the "--- FAIL" line, so it keeps
// the log of every routine for them. A timeout gets none of it: the watchdog
// names the test that ran too long.
class TextReporter final : public Reporter {
 public:
  // `package_path` goes into the benchmark header. Registers the finish
  // hook until the report is destroyed.
  TextReporter(bool verbose, std::string_view package_path);
  TextReporter(const TextReporter&) = delete;
  TextReporter& operator=(const TextReporter&) = delete;
  ~TextReporter() override;

  LogSink* LiveLog() override;
  bool WantsLogAtEnd() override { return true; }
  void TestStarted(const RoutineStart& test) override;
  void TestEnded(const RoutineEnd& test) override;
  void TestPaused(const RoutineStart& test) override;
  void TestContinued(const RoutineStart& test) override;
  void BenchmarksSelected(const BenchmarkSelection& selection) override;
  void BenchmarkStarted(const BenchmarkStart& benchmark) override;
  void MeasurementStarted(const RoutineStart& measurement) override;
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

  // A routine whose events have reached a verbose report and not its end,
  // and whether it paused.
  struct Shown {
    std::string kind;
    std::string name;
    std::int64_t procs = 1;
    std::uint64_t serial = 0;
    bool paused = false;
  };

  void HeaderOnce();
  static void WriteLastWords(void* report, const AbruptEnd& end);
  // Follows which routines a verbose run shows, for the last words.
  void Shows(std::string_view kind, const RoutineStart& routine, bool paused);
  void Hides(std::string_view kind, const RoutineEnd& routine);
  void PrepareShown();

  const bool verbose_;
  const std::string package_path_;
  VerboseLog verbose_log_;
  TestTree tests_;
  std::int64_t max_procs_ = 1;
  bool cpu_time_ = false;  // -test.benchcpu
  int width_ = 0;
  bool header_printed_ = false;
  // A plain run prints a benchmark's name field before measuring it, so that
  // the terminal shows what is running; the line stays open until the
  // figures or the failure come.
  std::atomic<bool> line_open_{false};
  std::atomic<bool> verdict_written_{false};
  // Of a verbose run: the routines shown, and for the last words, each as a
  // line of shown_routines.h.
  std::vector<Shown> shown_;
  PreparedText shown_text_;
  // The subtests that have ended while their registered test runs, whose
  // lines the tree holds until it ends: for the last words, which print
  // them under their parent in flight, as records
  // "PARENT\x1fTEXT\x1e" (TestTree::HeldSubtest).
  struct HeldSubtest {
    std::string root;
    std::string record;
  };
  void HoldSubtest(const RoutineEnd& test);
  void ReleaseSubtests(std::string_view root);
  std::vector<HeldSubtest> held_;
  PreparedText held_text_;
  // The pieces of the last words: "--- FAIL: " ("--- PASS: " and
  // "--- SKIP: " for routines that ended), " (", ")\n", and the head of a
  // log entry that the harness makes, "    ???:1: ".
  const std::string fail_head_;
  const std::string pass_head_;
  const std::string skip_head_;
  const std::string fail_middle_;
  const std::string fail_tail_;
  const std::string entry_head_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_TEXT_REPORTER_H_
