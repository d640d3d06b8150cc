// Compiled without optimisation and with assertions on (CMakeLists.txt).
#include <cstdint>
#include <string>

#include "harness/harness.h"

HARNESS_PACKAGE("orvane/tests/unoptimised");

HARNESS_BENCHMARK_CASE(BenchmarkUnoptimised) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}

// Its children are written in the same unit: the warning names the parent
// once, and each child's results carry the member.
HARNESS_BENCHMARK_CASE(BenchmarkUnoptimisedSizes) {
  for (const int size : {1, 8}) {
    b.Run("size=" + std::to_string(size), [size](harness::BenchContext& c) {
      for (auto _ : c) harness::Keep(size);
    });
  }
}
