// Running each selected test, and each benchmark, in a child process of its
// own (-test.isolate), so that a test that crashes, exits or hangs fails
// alone and the run goes on.
//
// A child runs this executable with the flags the run was given, then
// -test.run (or -test.bench) narrowed to its name (NarrowPattern, so the
// deeper levels still select its subtests), the other pattern, the shard,
// the shuffle and -test.timeout overridden (the parent has applied them),
// and -test.child, which turns its report into the child stream
// (child_reporter.h). A test's child is forked by a fork server
// (fork_server.h), one for each child that may run at once; a benchmark's,
// or one whose arguments are too long for a request, is started anew. The
// child applies -test.count, -test.cpu and -test.parallel itself. The parent
// reads every child's stream as it comes, though of a child that waits for
// its turn no more than a few MiB (output_hold.h), and replays it into its
// own Reporter in the order an in-process run would have reported it: for
// each processor count, each round of the tests in registry order, a test
// that paused (Parallel) up to its pause, and then
// the paused ones from where they continue to their end. A test's events,
// its subtests' among them, are passed on as soon as everything before them
// has been, so a run with one child at a time streams like an in-process
// run, and with several children nothing of one test is interleaved with
// another's. Since the parent's Reporter formats everything, the report
// reads as the in-process one would; what a child's death adds is a log
// entry with the reason under the "--- FAIL" of the routine that was
// running, and the failure of every routine still open around it.
//
// Tests run up to `max_children` at once; benchmarks one at a time, never
// beside a test. -test.failfast starts no child whose test comes after a
// failure in that order and ends those already running.
#ifndef HARNESS_SRC_RUN_ISOLATED_RUNNER_H_
#define HARNESS_SRC_RUN_ISOLATED_RUNNER_H_

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bench_runner.h"
#include "harness/suite.h"
#include "reporter.h"
#include "test_runner.h"
#include "watchdog.h"

namespace harness::detail {

struct IsolationSettings {
  std::string executable;         // what each child runs
  std::vector<std::string> args;  // its argv[0] and the run's flags
  // The run's -test.run (or what the environment gave in its place) and
  // -test.bench, which select the children's subtests and sub-benchmarks.
  std::string run_pattern;
  std::string bench_pattern;
  int max_children = 1;  // children at once, at least 1
  // A test's child is stopped after this long without its test ending;
  // <= 0 means never. Benchmarks are not covered, as by -test.timeout.
  std::chrono::nanoseconds test_timeout{0};
  // A child whose resident memory exceeds this is killed; 0 means no limit.
  std::uint64_t memory_limit = 0;
};

// Runs the tests that `settings` selects, each in a child, reporting them to
// `reporter` as RunTests would; the watchdog is told which test is being
// reported.
TestRunResult RunTestsIsolated(std::span<const Test> tests,
                               const TestRunSettings& settings,
                               const IsolationSettings& isolation,
                               Reporter& reporter, Watchdog& watchdog);

// Runs the benchmarks that `settings` selects, each in a child, one after
// another, reporting them as RunBenchmarks would; returns whether all
// passed.
bool RunBenchmarksIsolated(std::span<const Benchmark> benchmarks,
                           const BenchRunSettings& settings,
                           const IsolationSettings& isolation,
                           Reporter& reporter);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_ISOLATED_RUNNER_H_
