// The state of one benchmark measurement, behind its BenchContext: the log
// and outcome shared with tests, plus the timer and the allocation counts of
// the current call.
#ifndef HARNESS_SRC_BENCH_STATE_H_
#define HARNESS_SRC_BENCH_STATE_H_

#include <chrono>

#include "alloc_counter.h"
#include "run_state.h"

namespace harness::detail {

class BenchState : public RunState {
 public:
  using Clock = std::chrono::steady_clock;

  using RunState::RunState;

  // The timer and allocation counting of the current call. Called on the
  // thread that makes the call.
  void StartTimer();
  void StopTimer();
  void ResetTimer();

  Clock::duration Elapsed() const { return elapsed_; }
  AllocCounts Allocs() const { return allocs_; }

  void RequestAllocReport() { report_allocs_ = true; }
  bool AllocReportRequested() const { return report_allocs_; }

 private:
  bool running_ = false;
  bool report_allocs_ = false;
  Clock::time_point start_;
  Clock::duration elapsed_{};
  AllocCounts allocs_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_BENCH_STATE_H_
