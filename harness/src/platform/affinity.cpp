/*
 * Cuts a CPU mask for a requested count out of the affinity found at startup. LimitProcs applies
 * it to the calling thread and then records the count, which FollowProcs reads to apply the same
 * limit to its own thread. Since masks come from the saved startup set and not the current one, a
 * later, larger count can widen the limit again.
 */
#include "affinity.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "harness/context.h"

namespace harness {

namespace detail {

namespace {

// Zero until LimitProcs stores a count; until then Procs falls back to StartupProcs and
// FollowProcs does nothing.
std::atomic<std::int64_t> current_procs{0};
std::atomic<std::uint64_t> procs_changes{0};

struct StartupAffinity {
  cpu_set_t set;
  int count;
};

const StartupAffinity& Startup() {
  static const StartupAffinity startup = [] {
    StartupAffinity s;
    CPU_ZERO(&s.set);
    if (sched_getaffinity(0, sizeof s.set, &s.set) == 0) {
      s.count = CPU_COUNT(&s.set);
    } else {
      // hardware_concurrency may return 0 when it cannot tell, so at least one processor is
      // assumed.
      s.count =
          static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
      for (int i = 0; i < s.count && i < CPU_SETSIZE; ++i) CPU_SET(i, &s.set);
    }
    return s;
  }();
  return startup;
}

}  // namespace

int StartupProcs() { return Startup().count; }

namespace {

void HoldToCount(std::int64_t count) {
  // Fetched before the affinity is changed below, or the first call would save an already narrowed
  // set.
  const StartupAffinity& startup = Startup();
  cpu_set_t set;
  CPU_ZERO(&set);
  std::int64_t taken = 0;
  // With startup processors 2, 3 and 6, a count of 2 gives 2 and 3, and a count of 8 gives all
  // three.
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &startup.set)) {
      CPU_SET(cpu, &set);
      ++taken;
    }
  }
  // A failure leaves the previous affinity in place; the count reported to
  // routines is still the one asked for, as it is the one they were run under.
  sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

void LimitProcs(std::int64_t count) {
  HoldToCount(count);
  current_procs.store(count, std::memory_order_relaxed);
  procs_changes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t ProcsChanges() {
  return procs_changes.load(std::memory_order_relaxed);
}

void FollowProcs() {
  const std::int64_t count = current_procs.load(std::memory_order_relaxed);
  if (count > 0) HoldToCount(count);
}

}  // namespace detail

std::int64_t Procs() {
  const std::int64_t procs =
      detail::current_procs.load(std::memory_order_relaxed);
  return procs > 0 ? procs : detail::StartupProcs();
}

}  // namespace harness
