// The state of one benchmark measurement, behind its BenchContext: the log
// and outcome shared with tests, plus the timer, the allocation counts, the
// hardware event counts and the reported figures of the current call, and
// what sub-benchmarks need.
#ifndef HARNESS_SRC_BENCH_STATE_H_
#define HARNESS_SRC_BENCH_STATE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "alloc_counter.h"
#include "hardware_counters.h"
#include "harness/bench_context.h"
#include "harness/parallel.h"
#include "harness/suite.h"
#include "parallel_work.h"
#include "run_state.h"

namespace harness::detail {

class BenchState;

// Measures the sub-benchmarks that a benchmark asks for; the benchmark
// runner is one.
class SubBenchmarkRunner {
 public:
  // Runs `routine` as the child `name` of `parent` (see BenchContext::Run),
  // every measurement of it, and returns whether it passed.
  virtual bool RunSubBenchmark(
      BenchState& parent, std::string_view name,
      std::unique_ptr<ChildRoutine<BenchContext>> routine) = 0;

 protected:
  ~SubBenchmarkRunner() = default;
};

class BenchState : public RunState {
 public:
  using Clock = std::chrono::steady_clock;

  BenchState(std::string name, LogSink* live_log, bool keep_log,
             std::int64_t procs, const BenchState* parent,
             SubBenchmarkRunner& runner)
      : RunState(std::move(name), live_log, keep_log, procs, parent),
        runner_(runner) {}

  // A call of the routine begins, holding `benchmark_lock`, or ends.
  void CallStarted(std::unique_lock<std::mutex>& benchmark_lock) {
    ++calls_;
    benchmark_lock_ = &benchmark_lock;
  }
  void CallEnded() { benchmark_lock_ = nullptr; }

  // The figures of one batch of the loop over the context.
  struct Batch {
    std::int64_t n = 0;
    Clock::duration elapsed{};
    std::optional<std::chrono::nanoseconds> cpu;
    AllocCounts allocs;
    Clock::duration wall{};
    std::optional<HardwareCounters::Counts> events;
    std::int64_t involuntary_switches = 0;  // of the process, in the batch
    std::optional<std::chrono::nanoseconds> run_delay;  // of its thread
    std::uint64_t profile_span = 0;  // as ProfileSpan, for the batch
  };
  // Says how the loop's batches grow: `first` iterations, then after each
  // batch the count `next` gives for it, 0 ending the loop.
  void PlanLoop(std::int64_t first,
                std::function<std::int64_t(const Batch&)> next) {
    first_batch_ = first;
    next_batch_ = std::move(next);
  }
  // BenchContext::begin and the end of each batch: the count of the batch
  // that starts, the timer reset and started for it, or 0 when the loop
  // ends (or may not run, which fails the benchmark with a log entry).
  std::int64_t BeginLoop();
  std::int64_t NextBatch();
  // The last batch, once the loop ran; the measurement's figures are its.
  const std::optional<Batch>& LastBatch() const { return last_batch_; }
  bool InLoop() const { return in_loop_; }

  // BenchContext::Run: measures a child while this call waits, its timer
  // stopped and the benchmark lock handed to the child's calls.
  bool RunChild(std::string_view name,
                std::unique_ptr<ChildRoutine<BenchContext>> routine);
  // Whether the routine ran a child (or tried to), and so is a parent that
  // is not measured.
  bool IsParent() const { return is_parent_; }

  // The timer and allocation counting of the current call. Called on the
  // thread that makes the call.
  void StartTimer();
  void StopTimer();
  void ResetTimer();
  bool TimerRunning() const { return running_; }

  // Begins a call: the figures that a routine reports for one call
  // (ReportMetric, SetParallelism) are dropped, and `counters`, opened on the
  // calling thread or null, follow the timer until the next BeginCall.
  void BeginCall(HardwareCounters* counters);

  Clock::duration Elapsed() const { return elapsed_; }
  // The process's CPU time, all threads, over the same timed spans; none
  // where the CPU clock cannot be read.
  std::optional<std::chrono::nanoseconds> CpuElapsed() const {
    if (!cpu_clock_) return std::nullopt;
    return cpu_elapsed_;
  }
  AllocCounts Allocs() const { return allocs_; }
  // The hardware event totals of the current call, when counted.
  std::optional<HardwareCounters::Counts> Events() const;

  // Whether each call counts hardware events (-test.benchcounters, where the
  // counters can be read).
  void CountEvents() { count_events_ = true; }
  bool CountsEvents() const { return count_events_; }

  void RequestAllocReport() { report_allocs_ = true; }
  bool AllocReportRequested() const { return report_allocs_; }

  void SetBytes(std::int64_t bytes) { bytes_ = bytes; }
  std::int64_t Bytes() const { return bytes_; }

  // The custom metrics of the current call, by unit in byte order.
  using Metrics = std::map<std::string, double, std::less<>>;
  void ReportMetric(std::string_view unit, double value);
  const Metrics& ReportedMetrics() const { return metrics_; }

  void SetParallelism(int p) { parallelism_ = p < 1 ? 1 : p; }
  int Parallelism() const { return parallelism_; }

  // The timed span of -test.cpuprofile (cpu_profile.h) that the timer's
  // running belongs to: a new one for each call, each batch of the loop and
  // what follows the loop.
  void NewProfileSpan();
  std::uint64_t ProfileSpan() const { return profile_span_; }

  // How the unit of the registered benchmark this measurement belongs to
  // was compiled; a sub-benchmark's is its parent's.
  void SetBuild(UnitBuild build) { build_ = build; }
  UnitBuild Build() const { return build_; }

 private:
  void StartBatch(std::int64_t n);
  // ResetTimer without dropping what the profile sampled.
  void ResetFigures();

  SubBenchmarkRunner& runner_;
  std::int64_t calls_ = 0;
  std::int64_t first_batch_ = 1;
  std::function<std::int64_t(const Batch&)> next_batch_;
  bool loop_begun_ = false;
  bool in_loop_ = false;
  std::int64_t batch_n_ = 0;
  Clock::time_point batch_start_;
  std::int64_t batch_switches_ = 0;
  std::optional<std::chrono::nanoseconds> batch_delay_;
  std::optional<Batch> last_batch_;
  std::unique_lock<std::mutex>* benchmark_lock_ = nullptr;
  bool is_parent_ = false;
  bool running_ = false;
  bool report_allocs_ = false;
  bool count_events_ = false;
  Clock::time_point start_;
  Clock::duration elapsed_{};
  std::chrono::nanoseconds cpu_start_{};
  std::chrono::nanoseconds cpu_elapsed_{};
  bool cpu_clock_ = true;
  AllocCounts allocs_;
  HardwareCounters* counters_ = nullptr;
  std::int64_t bytes_ = 0;
  Metrics metrics_;
  int parallelism_ = 1;
  UnitBuild build_;
  std::uint64_t profile_span_ = 0;
};

// The times the process was switched out against its will so far, or 0
// where that cannot be read; a call's or batch's share of them tells that
// it waited for the processor.
std::int64_t InvoluntarySwitches();

// A unit that ReportMetric takes: not empty, no white space.
bool ValidMetricUnit(std::string_view unit);

// The batch in which RunParallel's threads take iterations: enough that the
// shared counter is touched about a hundred times per thread, so that
// threads finish close together, and at most 10,000 so that no thread holds
// much more than the others; at least 1.
std::int64_t ParallelBatch(std::int64_t n, std::int64_t threads);

// The threads RunParallel starts: `procs` times `parallelism` (each at least
// 1), but never more than the `n` iterations, since a thread without one
// would only add its start-up to the time; that also keeps a -test.cpu count
// far above the machine's from asking for a thread per processor counted.
std::int64_t ParallelThreads(std::int64_t procs, int parallelism,
                             std::int64_t n);

// RunParallel behind a BenchContext: runs `body` on `threads` threads that
// share out `n` iterations, with the timer of `state` stopped while they
// start. Failures on the threads go to `state`, and so does a thread that
// cannot be started: the others still run, and the benchmark fails.
void RunParallel(BenchState& state, std::int64_t n, std::int64_t threads,
                 const std::function<void(ParallelIterator&)>& body);

}  // namespace harness::detail

#endif  // HARNESS_SRC_BENCH_STATE_H_
