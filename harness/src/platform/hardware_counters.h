// Hardware event counts of a measured span: instructions, cycles and branch
// misses, read from the processor's performance counters through
// perf_event_open.
//
// The counters are opened on the measuring thread with inheritance, so that
// threads it starts afterwards (RunParallel's) are counted as well, and they
// count user-space events only, which needs no privilege under the usual
// perf_event_paranoid settings. They run from opening to closing; Start and
// Stop read them, and only what happened between a Start and its Stop adds
// to the totals, which is how a stopped timer pauses the counts. Reading
// costs one system call per event, made outside the measured span.
//
// Where the processor has no counters (many virtual machines), the kernel
// forbids them, or a seccomp filter refuses the call, Open fails and says
// why; nothing is counted then.
#ifndef HARNESS_SRC_PLATFORM_HARDWARE_COUNTERS_H_
#define HARNESS_SRC_PLATFORM_HARDWARE_COUNTERS_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace harness::detail {

// One event as perf_event_open names it: its type (PERF_TYPE_*) and config.
struct CounterEvent {
  std::uint32_t type = 0;
  std::uint64_t config = 0;
};

class HardwareCounters {
 public:
  static constexpr std::size_t kMaxEvents = 3;
  using Counts = std::array<std::uint64_t, kMaxEvents>;

  // The events the benchmark columns show, in this order.
  static const std::array<CounterEvent, kMaxEvents> kBenchmarkEvents;

  // Opens `events` (at most kMaxEvents) for the calling thread and threads it
  // starts later. On failure returns null and sets `error` to the reason, e.g.
  // "perf_event_open: No such file or directory".
  static std::unique_ptr<HardwareCounters> Open(
      std::span<const CounterEvent> events, std::string& error);

  ~HardwareCounters();
  HardwareCounters(const HardwareCounters&) = delete;
  HardwareCounters& operator=(const HardwareCounters&) = delete;

  // Start begins a counted span and Stop ends it, adding its counts to the
  // totals; a Start while started and a Stop while stopped do nothing. Reset
  // zeroes the totals and, while started, restarts the span.
  void Start();
  void Stop();
  void Reset();

  // The totals, one per event in the order given to Open; events beyond those
  // are 0. While started, the running span is included.
  Counts Totals() const;

 private:
  explicit HardwareCounters(std::size_t count) : count_(count) {}
  bool Read(Counts& counts) const;
  Counts ReadNow() const;
  void AddSpan(const Counts& now, Counts& totals) const;

  std::size_t count_;
  std::array<int, kMaxEvents> fds_{-1, -1, -1};
  bool running_ = false;
  Counts span_start_{};
  Counts totals_{};
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_HARDWARE_COUNTERS_H_
