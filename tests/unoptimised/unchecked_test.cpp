// Compiled without optimisation, assertions off (CMakeLists.txt).
#include "harness/harness.h"

HARNESS_BENCHMARK_CASE(BenchmarkUnoptimisedUnchecked) {
  for (auto _ : b) harness::Keep(1);
}
