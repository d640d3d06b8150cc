// The -test.timeout watchdog.
//
// A thread of its own sleeps until the deadline. If the tests are still
// running then, it says so on standard error, naming the test that was
// running and for how long, and ends the process with status 2: a test that
// hangs cannot be interrupted safely, so the run is abandoned.
#ifndef HARNESS_SRC_WATCHDOG_H_
#define HARNESS_SRC_WATCHDOG_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace harness::detail {

class Watchdog {
 public:
  // Starts watching when `timeout` is positive; otherwise does nothing.
  explicit Watchdog(std::chrono::nanoseconds timeout);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();

  void TestStarted(std::string_view name);
  void TestEnded();

  // Stops watching; the tests are over.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;

  void Watch();
  [[noreturn]] void Expire();

  const std::chrono::nanoseconds timeout_;
  const Clock::time_point deadline_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  std::string running_;
  Clock::time_point running_since_;
  std::thread thread_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_WATCHDOG_H_
