// Running the tests: each selected test, for each processor count and
// repetition, on the harness's thread, and its subtests on the thread that
// asks for them, each routine on a fiber of its own (fiber.h). A test that
// calls Parallel pauses on its fiber and continues on a thread of a pool.
#ifndef HARNESS_SRC_TEST_RUNNER_H_
#define HARNESS_SRC_TEST_RUNNER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "harness/suite.h"
#include "reporter.h"
#include "selection.h"
#include "shard.h"
#include "watchdog.h"

namespace harness::detail {

struct TestRunSettings {
  bool failfast = false;
  std::uint64_t count = 1;
  std::vector<std::int64_t> procs;
  Selection selection;
  Shard shard;  // of the tests the selection takes
  // -test.parallel: how many tests that called Parallel run at once; 0 for
  // the processor count being applied.
  std::int64_t parallel = 0;
  // The seed of -test.shuffle, which reorders the tests of the shard; none
  // keeps the registry's order.
  std::optional<std::int64_t> shuffle;
};

struct TestRunResult {
  bool passed = true;
  bool any_ran = false;
};

// Runs the selected tests, reporting each to `reporter`; the watchdog is
// told which test is running.
TestRunResult RunTests(std::span<const Test> tests,
                       const TestRunSettings& settings, Reporter& reporter,
                       Watchdog& watchdog);

}  // namespace harness::detail

#endif  // HARNESS_SRC_TEST_RUNNER_H_
