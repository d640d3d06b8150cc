// Warnings that this run's timings may not be worth much: conditions of the
// machine and the build that move figures from run to run or away from what
// an optimised build on a quiet machine would show. They are printed once on
// standard error before the first benchmark, each only when it holds.
//
// Reading the conditions is kept apart from wording the warnings, so that the
// wording can be checked for every combination without such a machine.
#ifndef HARNESS_SRC_PLATFORM_NOISE_WARNINGS_H_
#define HARNESS_SRC_PLATFORM_NOISE_WARNINGS_H_

#include <chrono>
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
  // Whether those are fewer than the machine has online (taskset, a
  // cpuset). The load average is the whole machine's, so a pinned process
  // is judged by the busy share of its own processors instead, measured
  // over kBusyWindow before the first benchmark; nullopt when /proc/stat
  // does not tell.
  bool pinned = false;
  std::optional<double> pinned_busy_share;
  std::int64_t max_procs_asked = 1;  // the largest count of -test.cpu
};

// How long the busy share of a pinned process's processors is measured, and
// the share above which other work there makes timings noisy: an idle
// processor shows a few percent, one that another program keeps running
// near all of it.
inline constexpr std::chrono::milliseconds kBusyWindow{200};
inline constexpr double kBusyThreshold = 0.25;

// The conditions of this machine and build; `usable_procs` and
// `max_procs_asked` are copied in.
NoiseConditions ReadNoiseConditions(int usable_procs,
                                    std::int64_t max_procs_asked);

// One line per condition that holds: for an unpinned process a load
// average above the usable processors, for a pinned one a busy share of its
// processors above kBusyThreshold; each "testing: warning: timings may be
// noisy: <why>\n"; empty when none does.
std::string NoiseWarnings(const NoiseConditions& conditions);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_NOISE_WARNINGS_H_
