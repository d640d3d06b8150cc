// The JUnit report (-test.junit=FILE, or XML_OUTPUT_FILE): an XML file that
// CI servers and Bazel read, written beside the report on standard output.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <testsuites>
//     <testsuite name="PACKAGE" timestamp=... hostname=... tests=...
//                failures=... errors="0" skipped=... time=...>
//       <testcase name="TestName" classname="PACKAGE" time="0.012">
//         <failure message="LAST LOG LINE" type="failure">LOG</failure>
//       </testcase>
//       ...
//     </testsuite>
//   </testsuites>
//
// One testcase per test run and per benchmark measurement, in the order they
// ended; a routine started inside another (a subtest) gets its own, before
// its parent's, and each log entry goes to the routine it names. A failed one
// holds a failure with its log, a skipped one a skipped element with the reason
// it logged last; a passing test's log goes to system-out. A measured benchmark
// carries its figures as properties (n, ns_per_op, and bytes_per_op and
// allocs_per_op when memory was measured) and its result line in system-out.
// The testcases of a registered test or benchmark that has labels
// (harness::Labels) carry each as a property named "label", first, in the
// order declared:
//
//   <properties>
//     <property name="label" value="slow"/>
//   </properties>
//
// Subtests and sub-benchmarks have no labels of their own. Times are in
// seconds.
//
// The file is a well-formed document at every moment, not only at the end.
// Finished testcases are written at the end of the cases together with the
// closing tags, over the closing tags written before; the counts live in
// room kept free inside the testsuite's start tag, written there at the end
// of the run. So that a suite of many short tests does not pay a write for
// each, the cases are gathered and written once kBatchTime has passed since
// the last write or kBatchBytes have gathered. A run cut short
// (abrupt_end.h) writes what was gathered, then, for each routine started
// and not ended, a testcase with a failure whose message is the reason and
// whose text is the log so far, and the counts; so a fatal signal, a timeout or
// exit() inside a test still leaves a well-formed file that names the test.
// A run killed outright (SIGKILL) keeps the cases written before, in a
// well-formed file.
//
// Every write is checked; none is synced (fsync), since the file is to be
// whole whenever the process ends, not the machine. A write that fails or is
// cut short (a full filesystem, a size limit) takes the file back to the
// cases written before and their closing tags, which rewrites bytes the file
// held already, and no case is written after it; the counts then count
// those cases, and WriteFailure says so.
#ifndef HARNESS_SRC_REPORT_JUNIT_REPORTER_H_
#define HARNESS_SRC_REPORT_JUNIT_REPORTER_H_

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "abrupt_end.h"
#include "harness/suite.h"
#include "log_sink.h"
#include "reporter.h"

namespace harness::detail {

// The registered tests and benchmarks, whose labels their testcases carry.
// They must outlive the report.
struct JunitEntries {
  std::span<const Test> tests;
  std::span<const Benchmark> benchmarks;
};

class JunitReporter final : public Reporter, private LogSink {
 public:
  // Creates or empties the file at `path` and writes the start of the
  // report. Returns null and sets `error` when the file cannot be written.
  // At most one JUnit report exists at a time.
  static std::unique_ptr<JunitReporter> Start(const std::string& path,
                                              std::string_view package_path,
                                              std::string& error,
                                              JunitEntries entries = {});
  JunitReporter(const JunitReporter&) = delete;
  JunitReporter& operator=(const JunitReporter&) = delete;
  ~JunitReporter() override;

  LogSink* LiveLog() override { return this; }
  // Not for the routines' ends, for which the live log serves, but so that
  // each routine in flight keeps its log for an abrupt end: a parallel
  // test's entries reach the report only when it ends.
  bool WantsLogAtEnd() override { return true; }
  void TestStarted(const RoutineStart& start) override;
  void TestEnded(const RoutineEnd& end) override;
  void BenchmarksSelected(const BenchmarkSelection& selection) override;
  void MeasurementStarted(const RoutineStart& start) override;
  void Measured(const Measurement& measurement) override;
  void MeasurementEnded(const RoutineEnd& end) override;
  void RunEnded(const RunEnd& end) override;
  std::string WriteFailure() override;

 private:
  using Clock = std::chrono::steady_clock;

  struct Counts {
    std::uint64_t tests = 0;
    std::uint64_t failures = 0;
    std::uint64_t skipped = 0;
    Counts operator+(const Counts& other) const {
      return {tests + other.tests, failures + other.failures,
              skipped + other.skipped};
    }
    Counts& operator+=(const Counts& other) { return *this = *this + other; }
  };

  using LabelNames = View<const Text>;
  // A routine that started and has not ended yet.
  struct Open {
    std::string name;  // the routine's full name, as log entries give it
    std::int64_t procs = 1;
    std::string display;  // its testcase's name
    LabelNames labels;
    Clock::time_point since;
    std::string log;  // formatted as the text report shows it
  };
  JunitReporter(int fd, const std::string& path, std::string package_path,
                JunitEntries entries);

  // The labels of the routine `name` at `depth`: a registered one's, or
  // none. Async-signal-safe.
  LabelNames LabelsOf(bool benchmark, std::string_view name, int depth) const;
  void Add(const LogEntry& entry) override;
  void Begin(std::string_view name, std::int64_t procs, std::string display,
             LabelNames labels);
  // Takes the routine `name` under `procs` off the list, the latest of them
  // should several be open.
  Open Close(std::string_view name, std::int64_t procs);
  // The latest open routine `name` under `procs`, or null; under the lock.
  Open* Find(std::string_view name, std::int64_t procs);
  void End(const RoutineEnd& end);
  // Adds `testcase`, which counts as `counts`, to those gathered, and
  // writes them when it is time.
  void AddCase(std::string_view testcase, Counts counts);
  // Writes the gathered cases after those written, with the closing tags.
  void WriteGathered();
  // Writes `cases` after those written, with the closing tags; returns
  // whether they were written. A write that fails or is cut short leaves
  // the file as it was, the cases written before and the closing tags, and
  // no case is written after it. Async-signal-safe.
  bool WriteCases(std::string_view cases);
  // The counts of the cases written, and `extra` more, in the room kept.
  void WriteCounts(Counts extra);
  // The abandon hook: finishes the file for the routine that was running.
  static void Abandon(void*, const AbruptEnd& end);

  const int fd_;
  const std::string package_path_;
  // The labelled entries by name, fixed from the start.
  std::unordered_map<std::string_view, LabelNames> test_labels_;
  std::unordered_map<std::string_view, LabelNames> benchmark_labels_;
  // The start of the line that says the file could not be written.
  const std::string failure_head_;
  const Clock::time_point start_;
  off_t counts_at_ = 0;  // where the room for the counts begins
  off_t cases_end_ = 0;  // where the next testcase goes
  // Testcases not yet written; `gathered_changing_` is true while the
  // harness's thread changes them, so that the abandon hook leaves them.
  std::string gathered_;
  std::atomic<bool> gathered_changing_{false};
  Counts gathered_counts_;
  Counts written_counts_;
  // Left at the clock's epoch, so that the first case is written at once.
  Clock::time_point last_write_;
  // The errno of the first write that failed, or 0.
  std::atomic<int> write_error_{0};
  int name_width_ = 0;
  // The measured routine's result line and its figures as properties,
  // empty until Measured.
  std::string measured_line_;
  std::string measured_properties_;

  // The routines started and not ended, in the order they started: a
  // routine and those it started inside itself, parallel tests side by
  // side. A log entry, from any thread, belongs to the routine it names.
  // The abandon hook reads them only while `open_changing_` is false.
  std::mutex open_mutex_;
  std::vector<Open> open_;
  std::atomic<bool> open_changing_{false};
  // Storage for the abandon hook, which must not allocate.
  std::unique_ptr<char[]> abandon_buffer_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_JUNIT_REPORTER_H_
