// harness.h, the header a test file includes, with one test and one
// benchmark, under the strict warnings of strict_headers.sh.
#include <cstdint>

#include "harness/harness.h"

HARNESS_PACKAGE("orvane/tests/strict");

HARNESS_TEST_CASE(TestEverything) { HARNESS_EXPECT(t, t.Name().size() > 0u); }

HARNESS_BENCHMARK_CASE(BenchmarkEverything) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}
