/*
 * Turns the text of /proc/stat into tick counts per processor and compares two such readings to
 * get a busy share. MeasureBusyShare takes a reading, sleeps, takes another and hands both to
 * BusyShare, which matches processors by number and not by position. ParseCpuTicks and BusyShare
 * touch no system state, so they work on any input. UsableCpus and IsPinned stand apart and ask
 * the system which processors this process may run on.
 */
#include "cpu_load.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "take_number.h"

namespace harness::detail {
namespace {

std::optional<CpuTicks> ParseLine(std::string_view line) {
  constexpr std::string_view kPrefix = "cpu";
  if (!line.starts_with(kPrefix)) return std::nullopt;
  line.remove_prefix(kPrefix.size());
  int cpu = -1;
  // from_chars skips no spaces, so the machine-wide "cpu  100 ..." fails here, as does "cpux"; the
  // sign check rejects "cpu-1".
  const auto [end, error] =
      std::from_chars(line.data(), line.data() + line.size(), cpu);
  if (error != std::errc() || cpu < 0) return std::nullopt;
  line.remove_prefix(static_cast<std::size_t>(end - line.data()));
  // user nice system idle iowait irq softirq steal; the guest times that
  // may follow are already counted in user and nice.
  std::uint64_t field[8] = {};
  // All eight fields are required: a line cut short is dropped whole rather than counted with
  // zeros.
  for (std::uint64_t& value : field) {
    const std::optional<std::uint64_t> read = TakeNumber(line);
    if (!read) return std::nullopt;
    value = *read;
  }
  CpuTicks ticks;
  ticks.cpu = cpu;
  // Fields 3 and 4, idle and iowait, are left out of busy and added to total. For "cpu0 10 1 2 300
  // 4 5 6 7" busy is 31 and total 335.
  ticks.busy = field[0] + field[1] + field[2] + field[5] + field[6] + field[7];
  ticks.total = ticks.busy + field[3] + field[4];
  return ticks;
}

// The pointer leads into `ticks` and holds only while that vector is unchanged.
const CpuTicks* Find(const std::vector<CpuTicks>& ticks, int cpu) {
  const auto found =
      std::find_if(ticks.begin(), ticks.end(),
                   [cpu](const CpuTicks& t) { return t.cpu == cpu; });
  return found == ticks.end() ? nullptr : &*found;
}

std::optional<std::vector<CpuTicks>> ReadCpuTicks() {
  std::ifstream file("/proc/stat");
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)),
                         std::istreambuf_iterator<char>());
  return ParseCpuTicks(text);
}

}  // namespace

std::vector<CpuTicks> ParseCpuTicks(std::string_view proc_stat) {
  std::vector<CpuTicks> ticks;
  while (!proc_stat.empty()) {
    const std::size_t end = proc_stat.find('\n');
    if (std::optional<CpuTicks> line = ParseLine(proc_stat.substr(0, end))) {
      ticks.push_back(*line);
    }
    // A last line without a newline gives npos; the whole rest is then removed, which ends the
    // loop.
    proc_stat.remove_prefix(end == std::string_view::npos ? proc_stat.size()
                                                          : end + 1);
  }
  return ticks;
}

// Adds up ticks over the processors before dividing, so each weighs by the ticks it passed: 20
// busy of 20 and 10 of 20 give 30 / 40 = 0.75. A processor listed twice counts twice.
std::optional<double> BusyShare(const std::vector<CpuTicks>& before,
                                const std::vector<CpuTicks>& after,
                                const std::vector<int>& cpus) {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
  for (int cpu : cpus) {
    const CpuTicks* first = Find(before, cpu);
    const CpuTicks* last = Find(after, cpu);
    // A processor taken offline and back restarts its counters.
    if (first == nullptr || last == nullptr || last->total < first->total ||
        last->busy < first->busy) {
      continue;
    }
    busy += last->busy - first->busy;
    total += last->total - first->total;
  }
  if (total == 0) return std::nullopt;
  // The kernel's iowait counter can fall, so busy may grow by more than total: 10 against 8 would
  // give 1.25 without the cap.
  return std::min(1.0, static_cast<double>(busy) / static_cast<double>(total));
}

std::vector<int> UsableCpus() {
  std::vector<int> cpus;
  cpu_set_t usable;
  CPU_ZERO(&usable);
  // The 0 means the calling thread. On failure the list is empty, which IsPinned reads as not
  // pinned.
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &usable)) cpus.push_back(cpu);
  }
  return cpus;
}

bool IsPinned() {
  // sysconf returns -1 on failure, hence the test for a positive count below.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const std::vector<int> usable = UsableCpus();
  return online > 0 && !usable.empty() &&
         static_cast<long>(usable.size()) < online;
}

std::optional<double> MeasureBusyShare(const std::vector<int>& cpus,
                                       std::chrono::milliseconds window) {
  const std::optional<std::vector<CpuTicks>> before = ReadCpuTicks();
  if (!before) return std::nullopt;
  std::this_thread::sleep_for(window);
  const std::optional<std::vector<CpuTicks>> after = ReadCpuTicks();
  if (!after) return std::nullopt;
  return BusyShare(*before, *after, cpus);
}

}  // namespace harness::detail
