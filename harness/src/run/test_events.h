// The report events of a test, a subtest or a section, made from its state:
// reported at once when the sink reports straight to the reporter, else as
// events that own what they report, for a sink that reports them later.
#ifndef HARNESS_SRC_RUN_TEST_EVENTS_H_
#define HARNESS_SRC_RUN_TEST_EVENTS_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "event_sink.h"
#include "reporter.h"
#include "result_line.h"
#include "test_state.h"

namespace harness::detail {

inline Outcome OutcomeOf(const TestState& state) {
  return state.Failed()    ? Outcome::kFail
         : state.Skipped() ? Outcome::kSkip
                           : Outcome::kPass;
}

// Reports a start of `state` under the parent named `parent` (empty for a
// registered test) through `method`: TestStarted, TestPaused or
// TestContinued.
template <typename Method>
void DeliverStart(EventSink& sink, const TestState& state,
                  std::string_view parent, Method method) {
  const RoutineStart start{.name = state.Name(),
                           .procs = state.Procs(),
                           .parent = parent,
                           .depth = state.Depth(),
                           .serial = state.Serial()};
  auto now = [&](Reporter& reporter) { (reporter.*method)(start); };
  if (sink.ReportNow(now)) return;
  sink.Deliver([name = std::string(start.name), procs = start.procs,
                parent = std::string(parent), depth = start.depth,
                serial = start.serial, method](Reporter& reporter) {
    (reporter.*method)({.name = name,
                        .procs = procs,
                        .parent = parent,
                        .depth = depth,
                        .serial = serial});
  });
}

// Reports the end of `state` to its sink, with its outcome, its own time
// `elapsed` and the log it kept, which it hands over: the log goes to the
// report as it was kept, never copied, since a test may log far more than
// the rest of the run holds. From here a run that ends abruptly does not
// name the test as running; where its end waits in a recording on its way
// to the report (`ends_in`, the sink its end finally goes to), that names
// it as it ended, with its log, until the report has it.
inline void DeliverEnd(TestState& state,
                       std::chrono::steady_clock::duration elapsed,
                       EventSink& ends_in) {
  std::unique_ptr<PreparedText> log = state.TakeLogText();
  const RoutineEnd end{.name = state.Name(),
                       .procs = state.Procs(),
                       .outcome = OutcomeOf(state),
                       .elapsed = elapsed,
                       .log = log->View(),
                       .depth = state.Depth(),
                       .serial = state.Serial()};
  RecordingSink* const waits_in = ends_in.AsRecording();
  std::optional<RunningRoutine> running =
      waits_in != nullptr
          ? state.EndRunning(
                StatusWord(end.outcome),
                std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)
                    .count())
          : std::nullopt;
  if (waits_in == nullptr) state.MarkRunning(false);
  auto now = [&end](Reporter& reporter) { reporter.TestEnded(end); };
  if (state.Sink().ReportNow(now)) return;
  std::shared_ptr<const PreparedText> shared(std::move(log));
  state.Sink().Deliver([name = std::string(end.name), procs = end.procs,
                        outcome = end.outcome, elapsed, log = shared,
                        depth = end.depth,
                        serial = end.serial](Reporter& reporter) {
    reporter.TestEnded({.name = name,
                        .procs = procs,
                        .outcome = outcome,
                        .elapsed = elapsed,
                        .log = log->View(),
                        .depth = depth,
                        .serial = serial});
  });
  if (running) {
    waits_in->HoldEnd({std::move(running), std::move(shared)});
  }
}

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_TEST_EVENTS_H_
