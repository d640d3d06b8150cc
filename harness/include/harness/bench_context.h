// BenchContext: what the harness hands a benchmark routine.
//
// The harness calls a benchmark several times with a growing N and reports the
// figures of the last call. A benchmark does its work N times:
//
//   void BenchmarkCopy(harness::BenchContext& b) {
//     std::vector<char> source(4096), target(4096);
//     b.ResetTimer();  // the set-up above is not measured
//     for (std::int64_t i = 0; i < b.N; ++i) {
//       std::memcpy(target.data(), source.data(), source.size());
//       harness::KeepMemory();
//     }
//   }
#ifndef HARNESS_BENCH_CONTEXT_H_
#define HARNESS_BENCH_CONTEXT_H_

#include <cstdint>

#include "harness/context.h"

namespace harness {

namespace detail {
class BenchState;
}

class BenchContext final : public Context {
 public:
  BenchContext(detail::BenchState& state, std::int64_t n);

  // The iteration count of this call: at least 1, fixed for the call.
  const std::int64_t N;

  // Sets the elapsed time and the allocation counts of this call to zero;
  // whether the timer runs is unchanged.
  void ResetTimer();
  // Stops the timer and the allocation counting, e.g. around per-iteration
  // set-up. Stopping a stopped timer does nothing.
  void StopTimer();
  // Starts them again. Starting a running timer does nothing.
  void StartTimer();
  // Adds the B/op and allocs/op columns to this benchmark's result, as
  // -test.benchmem does for all.
  void ReportAllocs();

 private:
  detail::BenchState& bench_state_;
};

}  // namespace harness

#endif  // HARNESS_BENCH_CONTEXT_H_
