// The report of a child of an isolated run: the events its parent needs to
// report the child's test or benchmark as if it had run in the parent, as
// records of the child stream (child_stream.h).
//
// The child writes a record for each event that carries something only the
// child knows, and ChildEvent::Decode reads it back in the parent. A
// routine is named by its full name, its processor count and its depth (0
// for a registered test or benchmark, one more per level of subtests); in
// the records a parallel test's recording may hold, the routine's serial
// (RoutineStart::serial) follows, since the rounds of -test.count run side
// by side under one name:
//   start   "test" or "benchmark", the routine, its parent's full name
//           (empty for a registered one), the serial
//   pause   a parallel test paused: the routine, the serial
//   cont    and continued: the routine, the serial
//   bench   a benchmark or sub-benchmark reached: its name and depth
//   log     the routine that logged, the file as the log call gave it
//           (empty when none), the line, the message without the line feed
//           the log call added, the serial
//   probe   the measurement's probe call passed: the routine
//   result  the routine, then pairs of a figure's name and its value: n, ns
//           (per op), and those measured: cpu (CPU ns per op), mbs (MB/s),
//           bytes and allocs (per op), instructions, cycles and
//           branchmisses (per op), and
//           metric:UNIT for each custom metric, in order; a real number is
//           the shortest text that reads back to the same double
//   end     the routine, "pass", "fail" or "skip", the elapsed
//           nanoseconds, the serial
//   verdict "pass" or "fail"
//   ender   the routine whose thread is ending the child, by a fatal signal
//           or a call of exit (crash_report.h), and its serial; written by
//           the crash handler or the exit hook, once for each routine the
//           end's entry goes to
// Which registered benchmarks were selected, the parent knows itself. Log
// entries are always sent as they are made, so the parent decides whether
// its own report shows them at once or keeps them.
//
// A parallel test's events reach the report when it ends (event_sink.h),
// which for a child that dies first would be never; so each recorded event
// is also written as it is made, its action prefixed "early", and the
// parent learns from those what runs and what it logged; when the recording
// is handed on, its events come once more, prefixed "late", for the parent
// to report in order.
#ifndef HARNESS_SRC_REPORT_CHILD_REPORTER_H_
#define HARNESS_SRC_REPORT_CHILD_REPORTER_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_stream.h"
#include "log_sink.h"
#include "reporter.h"

namespace harness::detail {

class ChildReporter final : public Reporter, private LogSink {
 public:
  // `token` is the one the parent gave with -test.child.
  explicit ChildReporter(std::string_view token);
  ~ChildReporter() override;
  ChildReporter(const ChildReporter&) = delete;
  ChildReporter& operator=(const ChildReporter&) = delete;

  LogSink* LiveLog() override;
  Reporter* AsMade() override { return early_.get(); }
  void RecordingBegins() override;
  void RecordingEnds() override;
  void TestStarted(const RoutineStart& start) override;
  void TestEnded(const RoutineEnd& end) override;
  void TestPaused(const RoutineStart& start) override;
  void TestContinued(const RoutineStart& start) override;
  void BenchmarkStarted(const BenchmarkStart& start) override;
  void MeasurementStarted(const RoutineStart& start) override;
  void ProbePassed(const RoutineStart& start) override;
  void Measured(const Measurement& measurement) override;
  void MeasurementEnded(const RoutineEnd& end) override;
  void RunEnded(const RunEnd& end) override;

 private:
  void Add(const LogEntry& entry) override;
  void Write(std::string_view action,
             std::initializer_list<std::string_view> fields) const;
  void WriteEnd(const RoutineEnd& end) const;

  // The facet that writes the early records, which has none of its own.
  ChildReporter(std::string_view token, bool early);

  const std::string marker_;
  const bool early_records_;
  const std::unique_ptr<ChildReporter> early_;
};

// One record of a child's report, read back.
struct ChildEvent {
  enum class Kind {
    kStart,
    kPause,
    kContinue,
    kBenchmark,
    kLog,
    kProbe,
    kResult,
    kEnd,
    kVerdict,
    kEnder
  };

  // When the child wrote it: as it happened and in the report's order
  // (kInOrder), or, for a parallel test's recording, as it happened (kEarly)
  // and again in the report's order (kLate).
  enum class Timing { kInOrder, kEarly, kLate };

  // The event of `record`, or nullopt when it is not a record of this
  // vocabulary (an unknown action, missing or malformed fields).
  static std::optional<ChildEvent> Decode(
      const ChildStreamReader::Item& record);

  Kind kind = Kind::kStart;
  Timing timing = Timing::kInOrder;
  // The routine of every kind but kVerdict (kBenchmark: no procs).
  std::string name;
  std::int64_t procs = 1;
  int depth = 0;
  // Which run of the routine, for kStart, kPause, kContinue, kLog, kEnd and
  // kEnder
  // (RoutineStart::serial); 0 where the child did not know it.
  std::uint64_t serial = 0;
  bool benchmark = false;  // kStart
  std::string parent;      // kStart
  std::string file;        // kLog; empty when the call site is unknown
  int line = 0;            // kLog
  std::string message;     // kLog, without the trailing line feed
  // kResult: Measurement's figures.
  std::int64_t n = 0;
  double ns_per_op = 0;
  std::optional<double> cpu_ns_per_op;
  std::optional<double> mb_per_s;
  std::optional<MemoryFigures> memory;
  std::optional<CounterFigures> counters;
  std::vector<std::pair<std::string, double>> metrics;  // unit and value
  std::optional<bool> unoptimised_with_assertions;      // as in Measurement
  Outcome outcome = Outcome::kPass;                     // kEnd
  std::chrono::nanoseconds elapsed{};                   // kEnd
  bool passed = true;                                   // kVerdict
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_CHILD_REPORTER_H_
