// The first file by name. Within a file the entries keep the order they are
// written in, not the order of their names.
#include "harness/harness.h"

HARNESS_TEST_CASE(TestZebra) { t.Log("first in alpha"); }

HARNESS_TEST_CASE(TestApple) {}

HARNESS_BENCHMARK_CASE(BenchmarkAlpha) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::KeepMemory();
}
