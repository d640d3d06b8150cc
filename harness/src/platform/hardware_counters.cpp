#include "hardware_counters.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace harness::detail {

namespace {

// The values read from one counter: its count and how long it was enabled and
// actually counting. The two times differ when the processor has fewer
// counters than events are open and the kernel takes turns between them.
struct Reading {
  std::uint64_t value = 0;
  std::uint64_t time_enabled = 0;
  std::uint64_t time_running = 0;
};

int OpenEvent(const CounterEvent& event) {
  perf_event_attr attr;
  std::memset(&attr, 0, sizeof attr);
  attr.size = sizeof attr;
  attr.type = event.type;
  attr.config = event.config;
  attr.inherit = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  attr.read_format =
      PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
  return static_cast<int>(
      syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

// The count, scaled up for the time the kernel had it switched out.
std::uint64_t Scaled(const Reading& reading) {
  if (reading.time_running == 0) return 0;
  if (reading.time_running >= reading.time_enabled) return reading.value;
  const long double scale =
      static_cast<long double>(reading.time_enabled) / reading.time_running;
  return static_cast<std::uint64_t>(reading.value * scale);
}

}  // namespace

const std::array<CounterEvent, HardwareCounters::kMaxEvents>
    HardwareCounters::kBenchmarkEvents = {{
        {PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS},
        {PERF_TYPE_HARDWARE, PERF_COUNT_HW_CPU_CYCLES},
        {PERF_TYPE_HARDWARE, PERF_COUNT_HW_BRANCH_MISSES},
    }};

std::unique_ptr<HardwareCounters> HardwareCounters::Open(
    std::span<const CounterEvent> events, std::string& error) {
  if (events.empty() || events.size() > kMaxEvents) {
    error = "between 1 and 3 events can be counted";
    return nullptr;
  }
  std::unique_ptr<HardwareCounters> counters(
      new HardwareCounters(events.size()));
  for (std::size_t i = 0; i < events.size(); ++i) {
    counters->fds_[i] = OpenEvent(events[i]);
    if (counters->fds_[i] < 0) {
      error = std::string("perf_event_open: ") + std::strerror(errno);
      return nullptr;
    }
  }
  Counts probe;
  if (!counters->Read(probe)) {
    error = std::string("reading the counters: ") + std::strerror(errno);
    return nullptr;
  }
  return counters;
}

HardwareCounters::~HardwareCounters() {
  for (int fd : fds_) {
    if (fd >= 0) close(fd);
  }
}

void HardwareCounters::Start() {
  if (running_) return;
  running_ = true;
  span_start_ = ReadNow();
}

void HardwareCounters::Stop() {
  if (!running_) return;
  AddSpan(ReadNow(), totals_);
  running_ = false;
}

void HardwareCounters::Reset() {
  totals_ = {};
  if (running_) span_start_ = ReadNow();
}

HardwareCounters::Counts HardwareCounters::Totals() const {
  Counts totals = totals_;
  if (running_) {
    AddSpan(ReadNow(), totals);
  }
  return totals;
}

bool HardwareCounters::Read(Counts& counts) const {
  counts = {};
  for (std::size_t i = 0; i < count_; ++i) {
    Reading reading;
    if (read(fds_[i], &reading, sizeof reading) != sizeof reading) {
      return false;
    }
    counts[i] = Scaled(reading);
  }
  return true;
}

HardwareCounters::Counts HardwareCounters::ReadNow() const {
  Counts counts;
  // Open read each counter once, so a read can only fail if the kernel
  // withdraws the event; the span then counts nothing more.
  if (!Read(counts)) return span_start_;
  return counts;
}

void HardwareCounters::AddSpan(const Counts& now, Counts& totals) const {
  for (std::size_t i = 0; i < count_; ++i) {
    // Scaled counts are estimates and need not grow monotonically.
    if (now[i] > span_start_[i]) totals[i] += now[i] - span_start_[i];
  }
}

}  // namespace harness::detail
