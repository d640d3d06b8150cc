// How busy a set of processors is, from the kernel's per-processor time
// counters (/proc/stat): the share of their time spent running anything but
// the idle task over a window.
//
// The counters tick in units of clock ticks (a hundredth of a second on
// Linux), so a window of a fifth of a second sees about twenty ticks per
// processor: coarse, but enough to tell a processor that other work keeps
// busy from an idle one. Reading is kept apart from the arithmetic so that
// the arithmetic can be checked on any text.
#ifndef HARNESS_SRC_PLATFORM_CPU_LOAD_H_
#define HARNESS_SRC_PLATFORM_CPU_LOAD_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace harness::detail {

// The time counters of one processor: the ticks spent busy (user, nice,
// system, interrupts, steal) and all ticks, idle and I/O wait included.
struct CpuTicks {
  int cpu = -1;
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// The "cpuN" lines of /proc/stat's text, in their order; the machine-wide
// "cpu" line and lines that do not parse are passed over.
std::vector<CpuTicks> ParseCpuTicks(std::string_view proc_stat);

// The busy share, from 0 to 1, of the processors `cpus` between two readings:
// their busy ticks over all their ticks. nullopt when none of them is in both
// readings or no tick passed.
std::optional<double> BusyShare(const std::vector<CpuTicks>& before,
                                const std::vector<CpuTicks>& after,
                                const std::vector<int>& cpus);

// The processors the process may use, in increasing order.
std::vector<int> UsableCpus();

// Whether the process may use fewer processors than are online: pinned, as
// by taskset.
bool IsPinned();

// The busy share of `cpus` measured over `window`, which this call sleeps
// through; nullopt where /proc/stat cannot be read.
std::optional<double> MeasureBusyShare(const std::vector<int>& cpus,
                                       std::chrono::milliseconds window);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_CPU_LOAD_H_
