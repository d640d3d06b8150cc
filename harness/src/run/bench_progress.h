// The progress of a benchmark run, for a person watching a terminal: once
// the run has lasted kProgressAfter, one status line on standard error
// (status_line.h) names the measurement under way, its repetition and the
// time the run has taken, redrawn each second and cleared before each line
// of the report. Nothing is drawn where standard error is not a terminal.
#ifndef HARNESS_SRC_RUN_BENCH_PROGRESS_H_
#define HARNESS_SRC_RUN_BENCH_PROGRESS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace harness::detail {

// A run shorter than this shows no progress: most end before anyone waits.
inline constexpr std::chrono::seconds kProgressAfter{3};

// The status line for repetition `k` of `n` of `name` under `procs`
// processors, `elapsed` into the run:
//   "BenchmarkX, 4 processors: repetition 2 of 10, 12s"
std::string ProgressText(std::string_view name, std::int64_t procs,
                         std::uint64_t k, std::uint64_t n,
                         std::chrono::nanoseconds elapsed);

class BenchProgress {
 public:
  // Starts the clock, and, when `wanted` and standard error can show a
  // status line, the thread that draws it; that thread only sleeps between
  // its draws, once a second.
  explicit BenchProgress(bool wanted);
  // Stops the thread and clears the line.
  ~BenchProgress();
  BenchProgress(const BenchProgress&) = delete;
  BenchProgress& operator=(const BenchProgress&) = delete;

  // A measurement begins: repetition `k` of `n` of `name` under `procs`.
  // `name` is the benchmark's own, without the result line's processor
  // suffix: the line names the count in words.
  void Measuring(std::string_view name, std::int64_t procs, std::uint64_t k,
                 std::uint64_t n);

 private:
  void Draw();

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable stop_wanted_;
  bool stopping_ = false;
  std::string name_;
  std::int64_t procs_ = 1;
  std::uint64_t k_ = 0;
  std::uint64_t n_ = 0;
  std::thread thread_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_BENCH_PROGRESS_H_
