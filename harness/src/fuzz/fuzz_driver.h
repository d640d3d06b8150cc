// Fuzzing one target (-test.fuzz), after the tests have passed.
//
// The fuzzing runs in a worker process (fuzz_worker.h) that this process
// watches: it reads the engine's status lines from the worker's standard
// error and writes one line of progress to its own about once a second
// (fuzz_progress.h), stops the worker once the budget of time or inputs is
// spent, and stops it when one input runs longer than `input_timeout`.
// Any other end of the worker means that an input failed: the body failed
// on it, or it crashed the process (a signal, a sanitizer's report, an
// exit). The input, read from the slot the worker ran it in
// (input_slot.h), is then shrunk by minimising workers for at most
// `minimise_time` (a crash there only hands the next one a shorter
// failing input), written to the target's corpus directory in the text
// form, named by its content, and replayed by an ordinary run of that one
// corpus file, whose report goes into the failure reported for the target
// with the file's path and the decoded arguments. An ordinary run then
// replays the file as a subtest of the target, and fails until the fault is
// fixed.
#ifndef HARNESS_SRC_FUZZ_FUZZ_DRIVER_H_
#define HARNESS_SRC_FUZZ_FUZZ_DRIVER_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "reporter.h"

namespace harness::detail {

// How long one input may run before it counts as a hang that fails.
inline constexpr std::chrono::seconds kFuzzInputTimeout{10};

struct FuzzingSettings {
  std::string target = {};     // the fuzz target's name
  const char* file = nullptr;  // where it is declared, for its log entries
  int line = 0;
  // What each worker starts as: this executable, given argv[0] and the
  // run's flags again; the worker's own flags come after these.
  std::string executable = {};
  std::vector<std::string> args = {};
  // The budget: inputs, or time; neither means until the first failure.
  std::uint64_t max_inputs = 0;
  std::chrono::nanoseconds max_time{0};
  std::chrono::nanoseconds minimise_time{0};
  std::chrono::nanoseconds input_timeout = kFuzzInputTimeout;
  // Where the engine keeps the inputs it finds interesting.
  std::string cache_directory = {};
};

// Fuzzes the target, reporting a failing input to `reporter` as a failure
// of the target. Returns the run's exit status: 0 when the budget was
// spent without a failure, 1 when the body failed on an input or one ran
// too long, 2 when an input crashed the worker or fuzzing could not start.
int RunFuzzing(const FuzzingSettings& settings, Reporter& reporter);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_DRIVER_H_
