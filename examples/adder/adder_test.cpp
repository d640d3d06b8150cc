// The explicit-list suite that docs/writing-suites.md quotes.
#include <cstdint>

#include "harness/harness.h"

// readme-begin suite-list
void TestAdd(harness::TestContext& t) {
  if (1 + 1 != 2) t.Error("1 + 1 =", 1 + 1);
}

void BenchmarkAdd(harness::BenchContext& b) {
  int sum = 0;
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(sum += 1);
}

const harness::Suite kSuite{"orvane/examples/adder",
                            {HARNESS_TEST(TestAdd)},
                            {HARNESS_BENCHMARK(BenchmarkAdd)}};
// readme-end suite-list
