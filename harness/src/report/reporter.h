// The report of a run, as the runners see it: a sequence of events.
//
// The test and benchmark runners decide what runs and when; a Reporter turns
// what happened into the report on standard output. The text report
// (text_reporter.h) writes the lines a person reads, the JSON report
// (json_reporter.h) one JSON object per event. Events are reported one at a
// time and in the order of the run, on the harness's own thread or, for
// subtests and sub-benchmarks, on the thread of the routine that started
// them; log entries (through LiveLog) may come from any thread at any time.
//
// A subtest or sub-benchmark has events of its own, under its full name
// ("<parent>/<child>"), between its parent's start and end: its parent
// starts first and ends last.
#ifndef HARNESS_SRC_REPORTER_H_
#define HARNESS_SRC_REPORTER_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "log_sink.h"

namespace harness::detail {

enum class Outcome { kPass, kFail, kSkip };

// "pass", "fail" or "skip", as the JSON report and a child's report write it.
constexpr std::string_view OutcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPass:
      return "pass";
    case Outcome::kFail:
      return "fail";
    case Outcome::kSkip:
      return "skip";
  }
  return "fail";
}

// A test run or a benchmark measurement beginning, under a processor count.
struct RoutineStart {
  std::string_view name;
  std::int64_t procs = 1;
  // For a subtest, its parent's full name and its depth (1 for a child of a
  // registered test, 2 for a grandchild, ...); empty and 0 otherwise.
  std::string_view parent = {};
  int depth = 0;
  // Which run of the routine this is, in this process: its rounds under
  // -test.count share the name, not this number. 0 where not known.
  std::uint64_t serial = 0;
};

// Whether the serials `a` and `b` (RoutineStart::serial) may be of one run
// of a routine: they are the same, or one is not known.
constexpr bool SameRun(std::uint64_t a, std::uint64_t b) {
  return a == b || a == 0 || b == 0;
}

// A test run or a benchmark measurement that ended. `elapsed` is the
// routine's own time (for a measurement, from just before its probe call);
// `log` holds its kept entries, formatted, when the report wants them at the
// end (Reporter::WantsLogAtEnd).
struct RoutineEnd {
  std::string_view name;
  std::int64_t procs = 1;
  Outcome outcome = Outcome::kPass;
  std::chrono::nanoseconds elapsed{};
  std::string_view log;
  int depth = 0;             // as in RoutineStart
  std::uint64_t serial = 0;  // as in RoutineStart
};

// The benchmarks that will run, before the first of them; `max_procs` is the
// largest processor count.
struct BenchmarkSelection {
  std::span<const std::string_view> names;
  std::int64_t max_procs = 1;
  bool cpu_time = false;  // -test.benchcpu: the text report shows cpu-ns/op
};

// A selected benchmark or sub-benchmark reached, before its first
// measurement. A sub-benchmark (depth 1 or more) is selected only now, so a
// report that aligns names learns its name here.
struct BenchmarkStart {
  std::string_view name;
  int depth = 0;
};

struct MemoryFigures {
  std::uint64_t bytes_per_op = 0;
  std::uint64_t allocs_per_op = 0;
};

// Hardware events per iteration, as -test.benchcounters counts them.
struct CounterFigures {
  double instructions_per_op = 0;
  double cycles_per_op = 0;
  double branch_misses_per_op = 0;
};

// A figure that the benchmark reported with ReportMetric.
struct CustomMetric {
  std::string_view unit;
  double value = 0;
};

// The figures of one measurement, those of its last call.
struct Measurement {
  std::string_view name;
  std::int64_t procs = 1;
  std::int64_t n = 0;
  double ns_per_op = 0;
  // The process's CPU time over the timed spans per iteration, all its
  // threads included; measured always, shown in text with -test.benchcpu.
  std::optional<double> cpu_ns_per_op;
  std::optional<double> mb_per_s;          // with SetBytes or a reported MB/s
  std::optional<MemoryFigures> memory;     // only when asked for and counted
  std::optional<CounterFigures> counters;  // with -test.benchcounters, counted
  std::span<const CustomMetric> metrics;   // units in byte order
  // For a benchmark registered in a unit compiled without optimisation:
  // whether that unit had assertions on; none for an optimised unit.
  std::optional<bool> unoptimised_with_assertions = std::nullopt;
};

// The names that -test.list selected, as ListNames (list.h) formats them for
// the report in use.
struct Listing {
  std::string_view text;
};

// The end of a run that was not abandoned.
struct RunEnd {
  bool passed = true;
};

// Each event has a method that does nothing unless a report overrides it.
class Reporter {
 public:
  virtual ~Reporter() = default;

  // Where the routines' log entries go as they are made, or null when the
  // report wants them only at the end of a routine (RoutineEnd::log).
  virtual LogSink* LiveLog() { return nullptr; }
  // Whether RoutineEnd::log is to hold the kept entries; a report may want
  // them at the end besides a live log that another report asked for.
  virtual bool WantsLogAtEnd() { return LiveLog() == nullptr; }

  virtual void TestStarted(const RoutineStart&) {}
  virtual void TestEnded(const RoutineEnd&) {}
  // A test that called Parallel pauses until its sequential siblings have
  // ended, and continues when it may run beside the others; its remaining
  // events and log entries come together, after TestContinued, up to its
  // TestEnded. A paused test's siblings start and end in between.
  virtual void TestPaused(const RoutineStart&) {}
  virtual void TestContinued(const RoutineStart&) {}

  virtual void BenchmarksSelected(const BenchmarkSelection&) {}
  virtual void BenchmarkStarted(const BenchmarkStart&) {}
  // One measurement of a benchmark under a processor count: started before
  // its probe call; ProbePassed when the probe neither failed nor skipped,
  // before the rest of the calls; Measured with the figures when the
  // measurement completed; and always Ended.
  virtual void MeasurementStarted(const RoutineStart&) {}
  virtual void ProbePassed(const RoutineStart&) {}
  virtual void Measured(const Measurement&) {}
  virtual void MeasurementEnded(const RoutineEnd&) {}

  // With -test.list, the only event: the listing instead of a run.
  virtual void Listed(const Listing&) {}

  // The verdict, the last event of a run that was not abandoned.
  virtual void RunEnded(const RunEnd&) {}

  // A report that must know at each moment what runs, not only in the
  // report's order (an isolated run's child, whose parent reports the
  // routines in flight should the child die), returns where the events and
  // log entries that a parallel test records (event_sink.h) go as they are
  // made. The recording reaches this report all the same when it is handed
  // on, between RecordingBegins and RecordingEnds, on the thread that hands
  // it on.
  virtual Reporter* AsMade() { return nullptr; }
  virtual void RecordingBegins() {}
  virtual void RecordingEnds() {}

  // After RunEnded, why a report written to a file could not be written in
  // full: a line without a line feed that names the file and the reason.
  // Empty when it was, and for the reports that go to a stream.
  virtual std::string WriteFailure() { return {}; }
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORTER_H_
