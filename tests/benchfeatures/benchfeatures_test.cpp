// Benchmarks for the process tests of the benchmark runner's features.
#include <chrono>
#include <cstdint>

#include "harness/harness.h"

namespace {

// Waits on the clock without giving up the processor, as set-up work would.
void Spin(std::chrono::microseconds how_long) {
  const auto until = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// The timer runs for a few nanoseconds of each iteration's 200us, so N grows
// on measured time alone; without the wall-clock bound a 20ms benchtime
// would take minutes.
void BenchmarkStoppedTimer(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    b.StopTimer();
    Spin(std::chrono::microseconds(200));
    b.StartTimer();
  }
}

const harness::Suite kSuite{"orvane/tests/benchfeatures",
                            {},
                            {
                                HARNESS_BENCHMARK(BenchmarkStoppedTimer),
                            }};

}  // namespace
