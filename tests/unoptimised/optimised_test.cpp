// Compiled with optimisation, assertions off (CMakeLists.txt): named in no
// warning, whatever the preset builds the other units with.
#include "harness/harness.h"

HARNESS_BENCHMARK_CASE(BenchmarkOptimised) {
  for (auto _ : b) harness::Keep(2);
}
