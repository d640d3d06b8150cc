/*
 * Formats the progress line and redraws it from a background thread. The caller stores the current
 * repetition under mutex_, and the drawing thread reads it under the same lock at each tick. When
 * no thread was started, Measuring and the destructor return at once.
 */
#include "bench_progress.h"

#include <utility>

#include "status_line.h"

namespace harness::detail {

std::string ProgressText(std::string_view name, std::int64_t procs,
                         std::uint64_t k, std::uint64_t n,
                         std::chrono::nanoseconds elapsed) {
  std::string text(name);
  text += ", " + std::to_string(procs) +
          (procs == 1 ? " processor" : " processors");
  text += ": repetition " + std::to_string(k) + " of " + std::to_string(n);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  text += ", ";
  if (seconds >= 60) {
    text += std::to_string(seconds / 60) + "m";
    const auto rest = seconds % 60;
    // Seconds after minutes are padded to two digits and minutes never roll into hours: 3725 s
    // gives 62m05s.
    text += (rest < 10 ? "0" : "") + std::to_string(rest) + "s";
  } else {
    text += std::to_string(seconds) + "s";
  }
  return text;
}

BenchProgress::BenchProgress(bool wanted)
    : start_(Clock::now()), stop_wanted_(), name_(), thread_() {
  if (!wanted || !StatusLineUsable()) return;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // Ticks are counted from start_, so time spent drawing adds no drift. The wait releases the
    // lock, which lets Measuring in between draws.
    for (auto next = start_ + kProgressAfter; !stopping_;
         next += std::chrono::seconds(1)) {
      if (stop_wanted_.wait_until(lock, next, [this] { return stopping_; })) {
        break;
      }
      Draw();
    }
  });
}

BenchProgress::~BenchProgress() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_wanted_.notify_one();
  // Joined before the line is cleared, or a late draw could put it back.
  thread_.join();
  const StatusLinePause clear;
}

void BenchProgress::Measuring(std::string_view name, std::int64_t procs,
                              std::uint64_t k, std::uint64_t n) {
  if (!thread_.joinable()) return;
  const std::lock_guard lock(mutex_);
  name_ = name;
  procs_ = procs;
  k_ = k;
  n_ = n;
}

void BenchProgress::Draw() {
  if (name_.empty()) return;
  ShowStatusLine(ProgressText(name_, procs_, k_, n_, Clock::now() - start_));
}

}  // namespace harness::detail
