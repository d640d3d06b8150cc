/*
 * Parses lists of processor counts and narrows the calling thread's affinity to a count.
 * LimitProcs reads the startup set before it changes anything, and that set is kept unchanged, so
 * a later call can widen the limit again, say from 1 to 4. The last count is shared through an
 * atomic that Procs reads from any thread.
 */
#include "cpu_list.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>

#include "harness/context.h"

namespace harness {

namespace detail {

namespace {

// 0 means no limit has been applied yet, and Procs then falls back to the startup count.
std::atomic<int> current_procs{0};

struct StartupAffinity {
  cpu_set_t set;
  int count;
};

// The function-local static is filled once, on the first call, even when threads race to it.
const StartupAffinity& Startup() {
  static const StartupAffinity startup = [] {
    StartupAffinity s;
    CPU_ZERO(&s.set);
    if (sched_getaffinity(0, sizeof s.set, &s.set) == 0) {
      s.count = CPU_COUNT(&s.set);
    } else {
      // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
      s.count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
      for (int i = 0; i < s.count && i < CPU_SETSIZE; ++i) CPU_SET(i, &s.set);
    }
    return s;
  }();
  return startup;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::vector<int>> ParseCpuList(std::string_view text,
                                             int default_count,
                                             std::string& bad_element) {
  std::vector<int> counts;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma, substr takes all the remaining text, so the last element needs no separate
    // code. " 1, ,4" gives {1, 4}.
    const std::string_view element = Trim(text.substr(0, comma));
    if (!element.empty()) {
      int count = 0;
      const auto [end, ec] =
          std::from_chars(element.data(), element.data() + element.size(), count);
      // Refuses "x" and overflow through `ec`, "2x" because parsing stops early, and "0" by its
      // value.
      if (ec != std::errc() || end != element.data() + element.size() ||
          count <= 0) {
        bad_element = element;
        return std::nullopt;
      }
      counts.push_back(count);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (counts.empty()) counts.push_back(default_count);
  return counts;
}

int StartupProcs() { return Startup().count; }

void LimitProcs(int count) {
  const StartupAffinity& startup = Startup();
  cpu_set_t set;
  CPU_ZERO(&set);
  int taken = 0;
  // With startup processors {2, 3, 6}, a count of 2 takes {2, 3} and a count of 8 takes all three.
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &startup.set)) {
      CPU_SET(cpu, &set);
      ++taken;
    }
  }
  // A failure leaves the previous affinity in place; the count reported to
  // routines is still the one asked for, as it is the one they were run under.
  sched_setaffinity(0, sizeof set, &set);
  current_procs.store(count, std::memory_order_relaxed);
}

}  // namespace detail

int Procs() {
  const int procs = detail::current_procs.load(std::memory_order_relaxed);
  return procs > 0 ? procs : detail::StartupProcs();
}

}  // namespace harness
