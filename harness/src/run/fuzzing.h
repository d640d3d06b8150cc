// What the main sequence hands to the fuzz concern, which defines these:
// -test.fuzz, run after the tests pass, and the worker processes it starts.
#ifndef HARNESS_SRC_RUN_FUZZING_H_
#define HARNESS_SRC_RUN_FUZZING_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reporter.h"

namespace harness::detail {

// The fuzz target that -test.fuzz=`pattern` selects: exactly one of the
// executable's targets matches. Nullopt, with `error` set to a line for
// standard error, when none or several do, or the pattern is not one.
std::optional<std::string> SelectFuzzTarget(std::string_view pattern,
                                            std::string& error);

struct FuzzRunSettings {
  std::string target = {};  // as SelectFuzzTarget gave it
  std::string package = {};
  std::vector<std::string> args = {};    // argv[0] and the run's flags
  std::uint64_t max_inputs = 0;          // 0 for no bound
  std::chrono::nanoseconds max_time{0};  // 0 for no bound
  std::chrono::nanoseconds minimise_time{0};
  std::string cache_flag = {};  // -test.fuzzcachedir, empty for the default
};

// Fuzzes the target; the run's exit status (fuzz_driver.h).
int FuzzOneTarget(const FuzzRunSettings& settings, Reporter& reporter);

// For a worker of a fuzzing run (fuzz_worker.h): false, with `error`
// set, when it cannot become one.
bool BecomeFuzzWorker(const std::string& dir, std::string& error);

// Sets the corpus root that -test.fuzzcorpus gives (fuzz_target.h).
void SetFuzzCorpusRoot(std::string root);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_FUZZING_H_
