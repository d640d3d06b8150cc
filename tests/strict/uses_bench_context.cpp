// Every operation of bench_context.h, under the strict warnings of
// strict_headers.sh.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "harness/bench_context.h"
#include "harness/keep.h"
#include "harness/parallel.h"

// The calls follow one another on a single context, so the timer is running again before the first
// loop over b.N.
void UsesBenchContext(harness::BenchContext& b) {
  b.ReportAllocs();
  b.SetBytes(64);
  b.SetParallelism(2);
  b.StopTimer();
  std::string data(64, 'x');
  b.StartTimer();
  b.ResetTimer();
  std::int64_t sum = 0;
  // With b.N = 4 the sum is 0 + 1 + 2 + 3 = 6, which the metric below reports as 6.0.
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(sum += i);
  b.ReportMetric(static_cast<double>(sum), "sums");
  std::atomic<std::int64_t> counter{0};
  b.RunParallel([&counter](harness::ParallelIterator& it) {
    while (it.Next()) counter.fetch_add(1, std::memory_order_relaxed);
  });
  // Unlike the body above, this one returns a value, the counter before its addition, and is
  // passed as a named const object.
  const auto count = [&counter](harness::ParallelIterator& it) {
    std::int64_t mine = 0;
    while (it.Next()) ++mine;
    return counter.fetch_add(mine);
  };
  b.RunParallel(count);
  // The closure owns a unique_ptr, so it can be moved but not copied: RunParallel has to take it
  // without a copy.
  b.RunParallel([owned = std::make_unique<int>(1)](
                    harness::ParallelIterator& it) { it.Next(); });
  for (std::int64_t size : {std::int64_t{1}, std::int64_t{64}}) {
    b.Run("size=" + std::to_string(size), [size](harness::BenchContext& sb) {
      for (std::int64_t i = 0; i < sb.N; ++i) harness::Keep(size * i);
    });
  }
}
