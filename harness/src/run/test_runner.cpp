#include "test_runner.h"

#include <chrono>
#include <string>

#include "affinity.h"
#include "crash_report.h"
#include "harness/test_context.h"
#include "routine_call.h"
#include "run_state.h"
#include "shuffle.h"
#include "test_resources.h"

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Runs one test and reports it; returns whether it failed.
bool RunTest(const Test& test, std::int64_t procs, Reporter& reporter,
             Watchdog& watchdog) {
  reporter.TestStarted({.name = test.name, .procs = procs});
  RunState state(test.name, reporter.LiveLog(), reporter.WantsLogAtEnd());
  TestResources resources(test.name);
  TestContext t(state, resources);
  watchdog.TestStarted(test.name);
  Clock::duration elapsed{};
  {
    const RunningRoutine running(test.name, &state.KeptLog(),
                                 &state.KeptLogChanging());
    RunOnOwnThread([&] {
      const auto start = Clock::now();
      InvokeRoutine(state, [&] { test.function(t); });
      resources.Release(state);
      elapsed = Clock::now() - start;
    });
  }
  watchdog.TestEnded();

  const bool failed = state.Failed();
  const Outcome outcome = failed            ? Outcome::kFail
                          : state.Skipped() ? Outcome::kSkip
                                            : Outcome::kPass;
  const std::string log = state.TakeLog();
  reporter.TestEnded({.name = test.name,
                      .procs = procs,
                      .outcome = outcome,
                      .elapsed = elapsed,
                      .log = log});
  return failed;
}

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
  for (std::int64_t procs : settings.procs) {
    LimitProcs(procs);
    for (std::uint64_t round = 0; round < settings.count; ++round) {
      for (const Test* test : selected) {
        if (settings.failfast && !result.passed) return result;
        if (RunTest(*test, procs, reporter, watchdog)) result.passed = false;
      }
    }
  }
  return result;
}

}  // namespace harness::detail
