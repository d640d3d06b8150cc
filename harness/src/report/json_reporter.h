// The JSON report (-test.v=json): one JSON object per line on standard
// output, each an event of the run. The events and their members are
// documented for users in docs/reports.md ("The JSON report"), and
// tests/json/events.jq holds every report the process tests see to them.
//
// What this code guarantees: each line is one whole event, valid UTF-8 and
// valid JSON (json_writer.h); the events about a test or a measurement come
// between its start and its end, and those of a subtest or sub-benchmark
// between its parent's (a parallel test's last ones after its cont); what a
// routine prints to standard output is captured (stdout_capture.h) and
// becomes output events of the innermost routine running instead of breaking
// the stream, while standard error is left alone. The run makes this report
// as soon as it has read the command line, so that what the program printed
// while it started, and stdio still holds, becomes output events too.
#ifndef HARNESS_SRC_JSON_REPORTER_H_
#define HARNESS_SRC_JSON_REPORTER_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "abrupt_end.h"
#include "prepared_text.h"
#include "report_queue.h"
#include "reporter.h"
#include "stdout_capture.h"

namespace harness::detail {

// Events are written by a queue's thread of their own (report_queue.h). When
// the run ends abruptly (abrupt_end.h), the report's finish hook takes the
// writing over, writes the events queued and not written yet, then turns
// what was printed and not reported yet into output events: the open line,
// what the capture's pipe holds, what stdio held. A fatal signal or the
// timeout gets only that, written from text prepared while the run went on
// (the head of an output event of the innermost routine), since the hook
// runs where no lock may be taken. For exit or quick_exit, which run on the
// thread that called them, the hook takes the capture's lock and writes,
// for each routine that started and has not ended, the innermost first, the
// log entry of the exit (for the routines that get it, running_routines.h)
// and a failing end, then the failing verdict.
class JsonReporter final : public Reporter, private LogSink {
 public:
  // Starts capturing standard output. Returns null and sets `error` when
  // that cannot be done, before anything was written. Registers the finish
  // hook until the report is destroyed.
  static std::unique_ptr<JsonReporter> Start(std::string_view package_path,
                                             std::string& error);
  JsonReporter(const JsonReporter&) = delete;
  JsonReporter& operator=(const JsonReporter&) = delete;
  ~JsonReporter() override;

  LogSink* LiveLog() override;
  // Not for the routines' ends, for which the live log serves, but so that
  // each routine in flight keeps its log for the last words.
  bool WantsLogAtEnd() override { return true; }
  void TestStarted(const RoutineStart& test) override;
  void TestEnded(const RoutineEnd& test) override;
  void TestPaused(const RoutineStart& test) override;
  void TestContinued(const RoutineStart& test) override;
  void BenchmarkStarted(const BenchmarkStart& benchmark) override;
  void MeasurementStarted(const RoutineStart& measurement) override;
  void Measured(const Measurement& measurement) override;
  void MeasurementEnded(const RoutineEnd& measurement) override;
  void Listed(const Listing& listing) override;
  void RunEnded(const RunEnd& run) override;

 private:
  // The test or benchmark that output and log entries belong to.
  struct Routine {
    std::string_view kind;  // "test" or "benchmark"; empty between routines
    // Owned: the events of a parallel test are handed over from copies
    // that do not outlive the call.
    std::string name;
    std::int64_t procs = 0;
    bool paused = false;       // a parallel test that has not continued yet
    std::uint64_t serial = 0;  // which run (RoutineStart::serial)
  };

  explicit JsonReporter(std::string_view package_path);

  void Add(const LogEntry& entry) override;
  static void WriteLastWords(void* report, const AbruptEnd& end);
  // The exit's part of the last words, under the capture's lock.
  void WriteExitEvents(const AbruptEnd& end);
  // Hands `emit` the events that end every routine in flight and every one
  // the stream shows started and not ended, each failed, then the failing
  // verdict, as whole lines: for a routine whose events had not reached the
  // stream yet (a parallel test's, after it continued), its start or cont
  // and its log so far first; for those that get the end's entry
  // (running_routines.h), the entry. Async-signal-safe.
  void WriteEndEvents(const AbruptEnd& end,
                      void (*emit)(void*, std::string_view), void* context);
  // Makes `known_` what `running_` holds; under the capture's lock.
  void PrepareKnown();
  // Output events for `text` from the prepared head; async-signal-safe.
  static void OutputAtEnd(void* report, std::string_view text);
  // Prepares the head of an output event of the innermost routine; under
  // the capture's lock, whenever the innermost changes.
  void PrepareOutputHead();
  // Queues the open piece for writing.
  void Flush();
  void OnOutput(std::string_view text);
  // The innermost routine running, or none.
  Routine Innermost() const;
  // Writes one event: its action, the name and processor count of `routine`
  // when there is one, then the members that `fill` adds. Write is called
  // under the capture's lock; Event takes it, after all output so far has
  // been written, and names the innermost routine running.
  template <typename Fill>
  void Write(std::string_view action, const Routine& routine, Fill&& fill);
  template <typename Fill>
  void Event(std::string_view action, Fill&& fill);
  void Begin(std::string_view kind, const RoutineStart& routine);
  // Ends `routine`, which need not be the innermost: parallel tests
  // end in any order.
  void End(const RoutineEnd& routine);

  const std::string package_path_;
  const std::chrono::steady_clock::time_point start_;
  bool header_written_ = false;
  // Guarded by the capture's lock. Outermost first; a test that continues
  // after a pause becomes the innermost.
  std::vector<Routine> running_;
  std::string line_;
  // {"action":"output",...,"output":" for the innermost routine.
  PreparedText output_head_;
  // `running_` for the last words, a line each, outermost first:
  // "<kind> <procs> <r or p> <name>", p for paused.
  PreparedText known_;
  // Where events go, whole lines in pieces of at most one write; before
  // the capture, whose last output it writes.
  std::unique_ptr<ReportQueue> queue_;
  // Last, so that it is destroyed first: stopping hands on the last output,
  // which is written with the members above.
  std::unique_ptr<StdoutCapture> capture_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_JSON_REPORTER_H_
