// The last file by name: its entries come after those of alpha and beta,
// wherever the linker puts it.
#include "harness/harness.h"

HARNESS_TEST_CASE(TestGamma) { t.Log("gamma"); }

HARNESS_BENCHMARK_CASE(BenchmarkGamma) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::KeepMemory();
}
