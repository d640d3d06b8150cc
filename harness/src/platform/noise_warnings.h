// Warnings that this run's timings may not be worth much: conditions of the
// machine and the build that move figures from run to run or away from what
// an optimised build on a quiet machine would show. They are printed once on
// standard error before the first benchmark, each only when it holds.
//
// Reading the conditions is kept apart from wording the warnings, so that the
// wording can be checked for every combination without such a machine.
#ifndef HARNESS_SRC_PLATFORM_NOISE_WARNINGS_H_
#define HARNESS_SRC_PLATFORM_NOISE_WARNINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harness::detail {

struct NoiseConditions {
  // The frequency governors other than "performance" that the processors
  // the process may use run under, each once, in sorted order; empty where
  // /sys tells nothing (no cpufreq driver, as in most virtual machines).
  std::vector<std::string> slow_governors;
  bool sanitized = false;  // built with AddressSanitizer or ThreadSanitizer
  bool optimised = true;   // built with optimisation
  std::optional<double> load_average;  // over the last minute, when known
  int usable_procs = 1;                // processors the process may use
  std::int64_t max_procs_asked = 1;    // the largest count of -test.cpu
};

// The conditions of this machine and build; `usable_procs` and
// `max_procs_asked` are copied in.
NoiseConditions ReadNoiseConditions(int usable_procs,
                                    std::int64_t max_procs_asked);

// One line per condition that holds, each "testing: warning: timings may be
// noisy: <why>\n"; empty when none does.
std::string NoiseWarnings(const NoiseConditions& conditions);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_NOISE_WARNINGS_H_
