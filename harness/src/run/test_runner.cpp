#include "test_runner.h"

#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "affinity.h"
#include "alt_signal_stack.h"
#include "crash_report.h"
#include "harness/test_context.h"
#include "kept_test_context.h"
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

// One test or subtest being run: what lives as long as its thread, which
// may outlast the call that started it when the test pauses.
struct TestRun {
  TestRun(std::string name, EventSink& sink, std::int64_t procs,
          SubtestRunner& runner, std::string parent_name, TestState* parent,
          std::unique_ptr<ChildRoutine<TestContext>> test_routine)
      : state(std::move(name), sink.LiveLog(), sink.WantsLogAtEnd(), procs,
              parent, runner),
        parent_name(std::move(parent_name)),
        parent(parent),
        routine(std::move(test_routine)) {}

  TestState state;
  const std::string parent_name;
  TestState* const parent;  // null for a registered test
  std::unique_ptr<ChildRoutine<TestContext>> routine;
  // The context the routine gets, which outlives the run (context_link.h).
  KeptTestContext* context = nullptr;
};

// A start event that owns its names, for a sink that may report it later.
template <typename Method>
ReportEvent StartEvent(const TestState& state, std::string_view parent,
                       Method method) {
  return [name = std::string(state.Name()), procs = state.Procs(),
          parent = std::string(parent), depth = state.Depth(),
          method](Reporter& reporter) {
    (reporter.*
     method)({.name = name, .procs = procs, .parent = parent, .depth = depth});
  };
}

class Runner final : public SubtestRunner {
 public:
  Runner(const TestRunSettings& settings, Reporter& reporter,
         Watchdog& watchdog)
      : settings_(settings), report_(reporter), watchdog_(watchdog) {}

  void SetParallelLimit(std::int64_t limit) { slots_.SetLimit(limit); }

  // Runs one registered test under `procs` and reports it; returns whether
  // it passed, or whether it had not failed when it paused to run in
  // parallel, in which case `level` tells the rest.
  bool RunTest(const Test& test, std::int64_t procs, ParallelGroup& level) {
    auto run = std::make_shared<TestRun>(
        std::string(test.name), report_, procs, *this, "", nullptr,
        std::make_unique<ChildRoutineOf<TestContext, TestFunction>>(
            test.function));
    run->state.SetSink(report_);
    run->state.SetLevel(level);
    run->state.SetPlace(test.file, test.line);
    watchdog_.TestStarted(test.name);
    Start(run);
    watchdog_.TestEnded();
    return !run->state.Failed();
  }

  bool RunSubtest(TestState& parent, std::string_view name,
                  std::unique_ptr<ChildRoutine<TestContext>> routine) override {
    std::string full_name = parent.NextChildName(name);
    if (!settings_.selection.Selects(parent.ChildLevels(full_name))) {
      return true;
    }
    if (settings_.failfast && any_failed_.load()) return true;
    parent.ChildStarted();
    auto run = std::make_shared<TestRun>(
        std::move(full_name), parent.Sink(), parent.Procs(), *this,
        std::string(parent.Name()), &parent, std::move(routine));
    run->state.SetSink(parent.Sink());
    run->state.SetLevel(parent.Children());
    run->state.InheritParallel(parent.InParallel());
    Start(run);
    return !run->state.Failed();
  }

  void Parallel(TestState& test) override {
    if (test.Parallel()) return;
    test.MarkParallel();
    test.MarkRunning(false);
    test.Sink().Deliver(StartEvent(test, "", &Reporter::TestPaused));
    test.SetPhase(TestState::Phase::kPaused);
    test.Level().WaitForRelease();
    slots_.Acquire();
    // Timed from here, as a sequential test is from its start.
    test.StartClock();
    test.MarkRunning(true);
    test.StartRecording().Deliver(
        StartEvent(test, "", &Reporter::TestContinued));
  }

 private:
  // Starts the test of `run` on a thread of its own and waits until it ends
  // or pauses; a paused test's thread goes to its level.
  void Start(const std::shared_ptr<TestRun>& run) {
    TestState& state = run->state;
    state.Sink().Deliver(
        StartEvent(state, run->parent_name, &Reporter::TestStarted));
    TestState::Phase phase;
    std::thread thread;
    // A test may have installed handlers of its own.
    InstallCrashHandlers();
    thread = std::thread([this, run] {
      AltSignalStack alt_stack;
      Body(*run);
    });
    phase = state.WaitUntilPausedOrEnded();
    if (phase == TestState::Phase::kEnded) {
      thread.join();
    } else {
      state.Level().Adopt(std::move(thread));
    }
  }

  // The test's own thread, from start to end.
  void Body(TestRun& run) {
    TestState& state = run.state;
    run.context = &AcquireTestContext(state.Name(), state.Procs());
    run.context->link.Open(state);
    TestContext& t = run.context->context;
    state.StartClock();
    state.MarkRunning(true);
    try {
      InvokeRoutine(state, "test", [&] { run.routine->Call(t); });
    } catch (abi::__forced_unwind&) {
      // The routine ended its thread (pthread_exit): the test is over all the
      // same, and the runner waits for it to say so.
      End(run);
      throw;
    }
    End(run);
  }

  // Everything after the routine: its subtests, its clean-ups, its report.
  void End(TestRun& run) {
    TestState& state = run.state;
    // Its parallel subtests may need the slot it held.
    if (state.Parallel()) slots_.Release();
    state.Children().JoinAll();
    // Subtests started from threads of the routine's own may outlive it;
    // the test is not over until they are, and its clean-ups wait for them.
    state.WaitForChildren();
    state.Resources().Release(state);
    // What comes through the context from now on is a late call.
    run.context->link.Close();
    ReleaseTestContext(*run.context);
    const auto elapsed = Clock::now() - state.StartTime();
    if (state.Failed()) {
      any_failed_.store(true);
      if (state.Parallel()) state.Level().MarkFailed();
    }
    // From here the report has the test's end, so a run that ends now must
    // not report it once more.
    state.MarkRunning(false);
    state.Sink().Deliver([name = std::string(state.Name()),
                          procs = state.Procs(), outcome = OutcomeOf(state),
                          elapsed, log = state.TakeLog(),
                          depth = state.Depth()](Reporter& reporter) {
      reporter.TestEnded({.name = name,
                          .procs = procs,
                          .outcome = outcome,
                          .elapsed = elapsed,
                          .log = log,
                          .depth = depth});
    });
    if (RecordingSink* recording = state.Recording()) recording->Flush();
    if (run.parent != nullptr) {
      if (state.Failed()) run.parent->MarkFailed();
      run.parent->ChildEnded();
    }
    state.SetPhase(TestState::Phase::kEnded);
  }

  const TestRunSettings& settings_;
  ReportSink report_;
  Watchdog& watchdog_;
  ParallelSlots slots_;
  std::atomic<bool> any_failed_{false};
};

}  // namespace

TestRunResult RunTests(std::span<const Test> tests,
                       const TestRunSettings& settings, Reporter& reporter,
                       Watchdog& watchdog) {
  std::vector<const Test*> selected;
  std::size_t position = 0;
  for (const Test& test : tests) {
    if (settings.selection.SelectsEntry(test.name, test.labels.Names()) &&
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
    runner.SetParallelLimit(settings.parallel > 0 ? settings.parallel : procs);
    // The tests that pause run once every test of this processor count has
    // started, when the group is joined.
    ParallelGroup level;
    for (std::uint64_t round = 0;
         round < settings.count && !(settings.failfast && !result.passed);
         ++round) {
      for (const Test* test : selected) {
        if (settings.failfast && !result.passed) break;
        if (!runner.RunTest(*test, procs, level)) result.passed = false;
      }
    }
    level.JoinAll();
    if (level.Failed()) result.passed = false;
    if (settings.failfast && !result.passed) break;
  }
  return result;
}

}  // namespace harness::detail
