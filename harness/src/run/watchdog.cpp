#include "watchdog.h"

#include "abrupt_end.h"
#include "duration.h"
#include "large_table.h"
#include "running_routines.h"

namespace harness::detail {

namespace {

constexpr std::int64_t kGraceAtDeadline = 100'000'000;

// now + timeout, held at the clock's end for a timeout so long that the sum
// would overflow and land in the past.
std::chrono::steady_clock::time_point Deadline(
    std::chrono::nanoseconds timeout) {
  const auto now = std::chrono::steady_clock::now();
  if (timeout > std::chrono::steady_clock::time_point::max() - now) {
    return std::chrono::steady_clock::time_point::max();
  }
  return now + timeout;
}

}  // namespace

Watchdog::Watchdog(std::chrono::nanoseconds timeout)
    : timeout_(timeout), deadline_(Deadline(timeout)) {
  if (timeout_ > std::chrono::nanoseconds::zero()) {
    // An abrupt end meanwhile (a crash, exit) must not wait past the
    // deadline either. steady_clock is CLOCK_MONOTONIC.
    if (deadline_ != Clock::time_point::max()) {
      SetEndDeadline(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         deadline_.time_since_epoch())
                         .count());
    }
    thread_ = std::thread(&Watchdog::Watch, this);
  }
}

Watchdog::~Watchdog() { Stop(); }

void Watchdog::TestStarted(std::string_view name) {
  std::lock_guard lock(mutex_);
  running_ = name;
  running_since_ = Clock::now();
}

void Watchdog::TestEnded() {
  std::lock_guard lock(mutex_);
  running_.clear();
}

void Watchdog::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stop_.notify_all();
  if (thread_.joinable()) thread_.join();
  SetEndDeadline(kNoDeadline);
}

void Watchdog::Watch() {
  std::unique_lock lock(mutex_);
  if (stop_.wait_until(lock, deadline_, [this] { return stopped_; })) return;
  lock.unlock();
  Expire();
}

void Watchdog::Expire() {
  std::string message =
      "testing: tests timed out after " + FormatDuration(timeout_) + "\n";
  // Every registered test in flight, parallel ones included, and the one
  // being reported, which may be waiting for its own (a paused parallel
  // test's round, an isolated run's child) or be in flight itself.
  HARNESS_LARGE_TABLE static RoutineInFlight in_flight[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(in_flight, kMaxRoutinesInFlight);
  const std::int64_t now_ns = MonotonicNanoseconds();
  const auto running_line = [](std::string_view name,
                               std::chrono::nanoseconds running_for) {
    return "testing: " + std::string(name) + " was running for " +
           FormatDuration(
               std::chrono::round<std::chrono::milliseconds>(running_for)) +
           "\n";
  };
  bool reported_named = false;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
      const RoutineInFlight& routine = in_flight[i];
      if (routine.kind != "test" || routine.depth != 0) continue;
      reported_named = reported_named || routine.name == running_;
      message += running_line(
          routine.name, std::chrono::nanoseconds(now_ns - routine.start_ns));
    }
    if (!running_.empty() && !reported_named) {
      message += running_line(running_, Clock::now() - running_since_);
    }
  }
  // The running test may hold the report's or stdio's lock for good, so
  // nothing here waits for a lock.
  // The deadline is now, give or take the moment it takes a thread to leave
  // stdio or the report's stream, so that no line is printed twice: what
  // cannot be written by then is not waited for.
  SetEndDeadline(MonotonicNanoseconds() + kGraceAtDeadline);
  const std::string reason =
      "tests timed out after " + FormatDuration(timeout_);
  AbruptEnd end;
  end.cause = EndCause::kTimeout;
  end.reason = reason;
  EndRun(end, message, 2);
}

}  // namespace harness::detail
