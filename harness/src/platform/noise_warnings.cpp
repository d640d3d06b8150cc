/*
 * Collects what may disturb this run's timings and words it as warning lines. ReadNoiseConditions
 * takes the readings, from sysfs, the affinity mask, the load average and compile-time constants,
 * into one NoiseConditions; NoiseWarnings then turns that struct into text and consults nothing
 * else about the machine. A governor or load reading that fails is left empty or unset, which
 * gives no warning.
 */
#include "noise_warnings.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cpu_load.h"
#include "sanitizers.h"

namespace harness::detail {

namespace {

constexpr bool kSanitized = kSanitizer != Sanitizer::kNone;

#ifdef __OPTIMIZE__
constexpr bool kOptimised = true;
#else
constexpr bool kOptimised = false;
#endif

// A failing sched_getaffinity gives the same empty list as a machine with nothing to report, so it
// raises no warning.
std::vector<std::string> SlowGovernors() {
  std::vector<std::string> slow;
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return slow;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &usable)) continue;
    std::ifstream file("/sys/devices/system/cpu/cpu" + std::to_string(cpu) +
                       "/cpufreq/scaling_governor");
    std::string governor;
    // Without a cpufreq driver the file is absent; getline then fails and the processor is passed
    // over.
    if (!std::getline(file, governor) || governor.empty() ||
        governor == "performance") {
      continue;
    }
    if (std::find(slow.begin(), slow.end(), governor) == slow.end()) {
      slow.push_back(governor);
    }
  }
  // The order then depends on the names, not on which processor runs under which governor.
  std::sort(slow.begin(), slow.end());
  return slow;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Processors(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " processor" : " processors");
}

}  // namespace

NoiseConditions ReadNoiseConditions(int usable_procs,
                                    std::int64_t max_procs_asked) {
  NoiseConditions conditions;
  conditions.slow_governors = SlowGovernors();
  conditions.sanitized = kSanitized;
  conditions.optimised = kOptimised;
  double load = 0;
  // getloadavg returns how many samples it filled in, or -1; on anything but 1 the average stays
  // nullopt.
  if (getloadavg(&load, 1) == 1) conditions.load_average = load;
  conditions.pinned = IsPinned();
  if (conditions.pinned) {
    conditions.pinned_busy_share = MeasureBusyShare(UsableCpus(), kBusyWindow);
  }
  conditions.usable_procs = usable_procs;
  conditions.max_procs_asked = max_procs_asked;
  return conditions;
}

std::string NoiseWarnings(const NoiseConditions& conditions) {
  std::string text;
  const auto warn = [&text](const std::string& why) {
    text += "testing: warning: timings may be noisy: " + why + "\n";
  };
  if (!conditions.slow_governors.empty()) {
    std::string governors;
    for (const std::string& governor : conditions.slow_governors) {
      if (!governors.empty()) governors += ", ";
      governors += governor;
    }
    warn("the CPU frequency governor is " + governors + ", not performance");
  }
  if (conditions.sanitized) warn("the harness was built with sanitizers");
  if (!conditions.optimised) {
    warn("the harness was built without optimisation");
  }
  // The load average is no fallback here: a pinned process whose busy share is unknown gets no
  // line from either branch.
  if (conditions.pinned) {
    if (conditions.pinned_busy_share &&
        *conditions.pinned_busy_share > kBusyThreshold) {
      const int procs = conditions.usable_procs;
      // A share of 0.87 becomes 87 and, with no decimals, prints as 87%.
      warn("the " + Processors(procs) + " the process is pinned to " +
           (procs == 1 ? "was " : "were ") +
           Fixed(*conditions.pinned_busy_share * 100, 0) + "% busy over " +
           std::to_string(kBusyWindow.count()) + " ms");
    }
  } else if (conditions.load_average &&
             *conditions.load_average > conditions.usable_procs) {
    warn("the load average, " + Fixed(*conditions.load_average, 2) +
         ", exceeds the " + Processors(conditions.usable_procs) + " available");
  }
  // Strictly more: 4 asked of 4 usable is quiet, 8 of 4 warns, pinned or not.
  if (conditions.max_procs_asked > conditions.usable_procs) {
    warn("-test.cpu asks for " + Processors(conditions.max_procs_asked) +
         " but the process may use " + std::to_string(conditions.usable_procs));
  }
  return text;
}

}  // namespace harness::detail
