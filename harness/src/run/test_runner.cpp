#include "test_runner.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "affinity.h"
#include "crash_report.h"
#include "harness/test_context.h"
#include "routine_call.h"
#include "shuffle.h"
#include "test_state.h"

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

Outcome OutcomeOf(const TestState& state) {
  return state.Failed()    ? Outcome::kFail
         : state.Skipped() ? Outcome::kSkip
                           : Outcome::kPass;
}

class Runner final : public SubtestRunner {
 public:
  Runner(const TestRunSettings& settings, Reporter& reporter,
         Watchdog& watchdog)
      : settings_(settings), reporter_(reporter), watchdog_(watchdog) {}

  // Runs one registered test under `procs` and reports it; returns whether
  // it passed.
  bool RunTest(const Test& test, std::int64_t procs) {
    TestState state(std::string(test.name), reporter_.LiveLog(),
                    reporter_.WantsLogAtEnd(), procs, /*parent=*/nullptr,
                    *this);
    ChildRoutineOf<TestContext, TestFunction> routine(test.function);
    watchdog_.TestStarted(test.name);
    Run(state, /*parent=*/{}, routine);
    watchdog_.TestEnded();
    return !state.Failed();
  }

  bool RunSubtest(TestState& parent, std::string_view name,
                  std::unique_ptr<ChildRoutine<TestContext>> routine) override {
    std::string full_name = parent.NextChildName(name);
    if (!settings_.selection.Selects(parent.ChildLevels(full_name))) {
      return true;
    }
    if (settings_.failfast && any_failed_.load()) return true;
    parent.ChildStarted();
    TestState child(std::move(full_name), reporter_.LiveLog(),
                    reporter_.WantsLogAtEnd(), parent.Procs(), &parent, *this);
    Run(child, parent.Name(), *routine);
    const bool passed = !child.Failed();
    if (!passed) parent.MarkFailed();
    parent.ChildEnded();
    return passed;
  }

 private:
  // Runs the routine of `state` on a thread of its own, waits for the
  // subtests it started, and reports the test from start to end.
  void Run(TestState& state, std::string_view parent,
           ChildRoutine<TestContext>& routine) {
    Report([&] {
      reporter_.TestStarted({.name = state.Name(),
                             .procs = state.Procs(),
                             .parent = parent,
                             .depth = state.Depth()});
    });
    TestContext t(state);
    Clock::time_point start;
    Clock::time_point end;
    {
      const RunningRoutine running(state.Name(), &state.KeptLog(),
                                   &state.KeptLogChanging());
      RunOnOwnThread([&] {
        start = Clock::now();
        InvokeRoutine(state, [&] { routine.Call(t); });
        // Subtests started from threads of the routine's own may outlive
        // it; the test is not over until they are, and its clean-ups come
        // after theirs.
        state.WaitForChildren();
        state.Resources().Release(state);
        end = Clock::now();
      });
    }
    if (state.Failed()) any_failed_.store(true);
    const std::string log = state.TakeLog();
    Report([&] {
      reporter_.TestEnded({.name = state.Name(),
                           .procs = state.Procs(),
                           .outcome = OutcomeOf(state),
                           .elapsed = end - start,
                           .log = log,
                           .depth = state.Depth()});
    });
  }

  // Subtests report from their parents' threads, which may be several.
  template <typename Event>
  void Report(Event&& event) {
    std::lock_guard lock(report_mutex_);
    event();
  }

  const TestRunSettings& settings_;
  Reporter& reporter_;
  Watchdog& watchdog_;
  std::mutex report_mutex_;
  std::atomic<bool> any_failed_{false};
};

}  // namespace

TestRunResult RunTests(std::span<const Test> tests,
                       const TestRunSettings& settings, Reporter& reporter,
                       Watchdog& watchdog) {
  std::vector<const Test*> selected;
  std::size_t position = 0;
  for (const Test& test : tests) {
    if (settings.selection.Selects(test.name) &&
        settings.shard.Holds(position++)) {
      selected.push_back(&test);
    }
  }
  if (settings.shuffle) Shuffle(selected, *settings.shuffle);
  TestRunResult result;
  if (selected.empty() || settings.count == 0) return result;

  result.any_ran = true;
  Runner runner(settings, reporter, watchdog);
  for (std::int64_t procs : settings.procs) {
    LimitProcs(procs);
    for (std::uint64_t round = 0; round < settings.count; ++round) {
      for (const Test* test : selected) {
        if (settings.failfast && !result.passed) return result;
        if (!runner.RunTest(*test, procs)) result.passed = false;
      }
    }
  }
  return result;
}

}  // namespace harness::detail
