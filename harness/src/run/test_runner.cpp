#include "test_runner.h"

#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "affinity.h"
#include "crash_report.h"
#include "fiber.h"
#include "harness/test_context.h"
#include "kept_test_context.h"
#include "routine_call.h"
#include "sections.h"
#include "shuffle.h"
#include "test_events.h"
#include "test_state.h"
#include "thread_pool.h"

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

class Runner;

// One test or subtest being run: what lives as long as its routine, which
// may outlast the call that started it when the test pauses.
struct TestRun final : PausedRoutine {
  TestRun(std::string name, EventSink& sink, std::int64_t procs, Runner& runner,
          std::string parent_name, TestState* parent,
          std::unique_ptr<ChildRoutine<TestContext>> test_routine);

  void Continue() override {
    fiber->Resume();
    Fiber::Give(fiber);
  }

  TestState state;
  Runner& runner;
  const std::string parent_name;
  TestState* const parent;  // null for a registered test
  std::unique_ptr<ChildRoutine<TestContext>> routine;
  // The context the routine gets, which outlives the run (context_link.h).
  KeptTestContext* context = nullptr;
  // What the routine runs on; null when no stack could be had for it.
  Fiber* fiber = nullptr;
};

class Runner final : public SubtestRunner {
 public:
  Runner(const TestRunSettings& settings, Reporter& reporter,
         Watchdog& watchdog)
      : settings_(settings), report_(reporter), watchdog_(watchdog) {}

  void SetParallelLimit(std::int64_t limit) { slots_.SetLimit(limit); }

  // The pool that the parallel tests of the processor count being applied
  // continue on.
  void SetPool(ThreadPool& pool) { pool_ = &pool; }

  // Runs one registered test under `procs` and reports it; returns whether
  // it passed, or whether it had not failed when it paused to run in
  // parallel, in which case `level` tells the rest.
  bool RunTest(const Test& test, std::int64_t procs, ParallelGroup& level) {
    auto run = std::make_unique<TestRun>(
        std::string(test.name), report_, procs, *this, "", nullptr,
        std::make_unique<ChildRoutineOf<TestContext, TestFunction>>(
            test.function));
    run->state.SetSink(report_);
    run->state.SetLevel(level);
    run->state.SetPlace(test.file, test.line);
    watchdog_.TestStarted(test.name);
    const bool passed = Start(std::move(run));
    watchdog_.TestEnded();
    return passed;
  }

  bool RunSubtest(TestState& parent, std::string_view name,
                  std::unique_ptr<ChildRoutine<TestContext>> routine) override {
    std::string full_name = parent.NextChildName(name);
    if (!Selects(parent, full_name) || Stopping()) return true;
    parent.ChildStarted();
    auto run = std::make_unique<TestRun>(
        std::move(full_name), parent.Sink(), parent.Procs(), *this,
        std::string(parent.Name()), &parent, std::move(routine));
    run->state.SetSink(parent.Sink());
    run->state.SetLevel(parent.Children());
    run->state.InheritParallel(parent.InParallel());
    return Start(std::move(run));
  }

  bool Selects(const TestState& parent, std::string_view child_name) override {
    return settings_.selection.Selects(parent.ChildLevels(child_name));
  }

  bool Stopping() override { return settings_.failfast && any_failed_.load(); }

  void SectionFailed() override { any_failed_.store(true); }

  void JoinSubtests(TestState& test) override {
    const TestState& owner = test.Owner() != nullptr ? *test.Owner() : test;
    // A parallel test holds a slot, which its parallel subtests may need.
    const bool lend = owner.Parallel();
    if (lend) slots_.Release();
    test.Children().JoinAll();
    test.WaitForChildren();
    if (lend) slots_.Acquire();
  }

  void Parallel(TestState& test) override {
    if (test.Parallel()) return;
    if (!test.OnOwnThread() || Fiber::Current() == nullptr) {
      test.MarkFailed();
      test.AddHarnessLog(
          "Parallel must be called from the test's own thread; the test "
          "went on as a sequential one and was marked failed\n");
      return;
    }
    test.MarkParallel();
    test.MarkRunning(false);
    DeliverStart(test.Sink(), test, "", &Reporter::TestPaused);
    // Its starter hands it to its level, which continues it once released.
    Fiber::Pause();
    Continued(test);
  }

  // The test's own fiber, from start to end.
  void Body(TestRun& run) {
    TestState& state = run.state;
    run.context = &AcquireTestContext(state.Name(), state.Procs());
    run.context->link.Open(state);
    TestContext& t = run.context->context;
    state.StartClock();
    state.MarkRunning(true);
    if (run.fiber == nullptr) {
      state.MarkFailed();
      state.AddHarnessLog(
          "the test did not run: no stack could be mapped for it\n");
      End(run);
      return;
    }
    try {
      for (;;) {
        InvokeRoutine(state, "test", [&] { run.routine->Call(t); });
        if (state.Sections() == nullptr) break;
        // Each run of a body with sections has subtests and resources of
        // its own.
        JoinSubtests(state);
        state.Resources().Release(state);
        if (!NextSectionRun(state)) break;
        state.Children().Hold();
      }
    } catch (abi::__forced_unwind&) {
      // The routine ended its thread (pthread_exit): the test is over all the
      // same, and its fiber stops the unwinding.
      End(run);
      throw;
    }
    End(run);
  }

 private:
  // Runs the test of `run` on a fiber of its own, from the calling thread,
  // until it ends or pauses; a paused test goes to its level. Returns
  // whether it has not failed so far.
  bool Start(std::unique_ptr<TestRun> run) {
    TestState& state = run->state;
    DeliverStart(state.Sink(), state, run->parent_name, &Reporter::TestStarted);
    // An earlier test may have installed handlers of its own.
    if (CrashHandlersChanged()) InstallCrashHandlers();
    run->fiber = Fiber::Take();
    if (run->fiber == nullptr) {
      Body(*run);
      return !state.Failed();
    }
    const Fiber::Stop stop = run->fiber->Start(
        [](void* of) {
          auto& paused = *static_cast<TestRun*>(of);
          paused.runner.Body(paused);
        },
        run.get());
    const bool passed = !state.Failed();
    if (stop == Fiber::Stop::kPaused) {
      state.Level().Adopt(std::move(run), *pool_);
    } else {
      Fiber::Give(run->fiber);
    }
    return passed;
  }

  // A parallel test that its level released, on the thread it continues on.
  // Not inlined into Parallel, whose reads of the thread before the pause
  // must not be reused.
  [[gnu::noinline]] void Continued(TestState& test) {
    test.BindToCurrentThread();
    slots_.Acquire();
    // Timed from here, as a sequential test is from its start.
    test.StartClock();
    test.MarkRunning(true);
    DeliverStart(test.StartRecording(), test, "", &Reporter::TestContinued);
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
    EndSections(state);
    // What comes through the context from now on is a late call.
    run.context->link.Close();
    ReleaseTestContext(*run.context);
    const auto elapsed = Clock::now() - state.StartTime();
    if (state.Failed()) {
      any_failed_.store(true);
      if (state.Parallel()) state.Level().MarkFailed();
    }
    RecordingSink* const recording = state.Recording();
    DeliverEnd(state, elapsed,
               recording != nullptr ? recording->Target() : state.Sink());
    if (recording != nullptr) recording->Flush();
    if (run.parent != nullptr) {
      if (state.Failed()) run.parent->MarkFailed();
      run.parent->ChildEnded();
    }
  }

  const TestRunSettings& settings_;
  ReportSink report_;
  Watchdog& watchdog_;
  ParallelSlots slots_;
  ThreadPool* pool_ = nullptr;
  std::atomic<bool> any_failed_{false};
};

TestRun::TestRun(std::string name, EventSink& sink, std::int64_t procs,
                 Runner& runner, std::string parent_name, TestState* parent,
                 std::unique_ptr<ChildRoutine<TestContext>> test_routine)
    : state(std::move(name), sink.LiveLog(), sink.WantsLogAtEnd(), procs,
            parent, runner),
      runner(runner),
      parent_name(std::move(parent_name)),
      parent(parent),
      routine(std::move(test_routine)) {}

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
    // Made after the affinity, which its threads inherit.
    ThreadPool pool;
    runner.SetPool(pool);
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
