// The report of a run, as the runners see it: a sequence of events.
//
// The test and benchmark runners decide what runs and when; a Reporter turns
// what happened into the report on standard output. The text report
// (text_reporter.h) writes the lines a person reads, the JSON report
// (json_reporter.h) one JSON object per event. Each event is reported on the
// harness's own thread, one at a time and in the order of the run; only log
// entries (through LiveLog) may come from other threads.
#ifndef HARNESS_SRC_REPORTER_H_
#define HARNESS_SRC_REPORTER_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "bench_format.h"
#include "log_sink.h"

namespace harness::detail {

enum class Outcome { kPass, kFail, kSkip };

// The figures of one measurement, those of its last call.
struct Measurement {
  std::string_view name;
  int procs = 1;
  std::int64_t n = 0;
  double ns_per_op = 0;
  std::optional<MemoryFigures> memory;  // only when asked for and counted
};

class Reporter {
 public:
  virtual ~Reporter() = default;

  // Where the routines' log entries go as they are made, or null when the
  // report wants them only at the end of a routine (the `log` of TestEnded
  // and MeasurementEnded).
  virtual LogSink* LiveLog() = 0;

  // One run of a test under a processor count. `log` holds the kept entries,
  // formatted, when LiveLog is null; `elapsed` is the routine's own time.
  virtual void TestStarted(std::string_view name, int procs) = 0;
  virtual void TestEnded(std::string_view name, int procs, Outcome outcome,
                         std::chrono::nanoseconds elapsed,
                         std::string_view log) = 0;

  // The benchmarks that will run, before the first of them; `max_procs` is
  // the largest processor count.
  virtual void BenchmarksSelected(std::span<const std::string_view> names,
                                  int max_procs) = 0;
  // A selected benchmark is reached, before its first call.
  virtual void BenchmarkStarted(std::string_view name) = 0;
  // One measurement under a processor count: started before its probe call;
  // ProbePassed when the probe neither failed nor skipped, before the rest of
  // the calls; Measured with the figures when the measurement completed; and
  // always Ended, `elapsed` counting from just before the probe.
  virtual void MeasurementStarted(std::string_view name, int procs) = 0;
  virtual void ProbePassed(std::string_view name, int procs) = 0;
  virtual void Measured(const Measurement& measurement) = 0;
  virtual void MeasurementEnded(std::string_view name, int procs,
                                Outcome outcome,
                                std::chrono::nanoseconds elapsed,
                                std::string_view log) = 0;

  // The verdict, the last event of a run that was not abandoned.
  virtual void RunEnded(bool passed) = 0;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORTER_H_
