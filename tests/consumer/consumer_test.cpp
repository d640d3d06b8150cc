// A suite as a user of the installed harness writes one.
#include <cstdint>
#include <memory>

#include "harness/harness.h"

namespace {

void TestAdds(harness::TestContext& t) {
  if (1 + 1 != 2) t.Error("1 + 1 =", 1 + 1);
  t.Log("checked on", harness::Procs(), "processors");
}

void TestSkipsHere(harness::TestContext& t) {
  t.Skip("CTest reports this one as skipped");
}

// One allocation per iteration: its allocs/op shows that the allocation
// counter came along with the installed library.
void BenchmarkAllocates(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    auto value = std::make_unique<std::int64_t>(i);
    harness::Keep(value);
  }
}

const harness::Suite kSuite{
    "example.org/consumer",
    {HARNESS_TEST(TestAdds, harness::Labels{"arithmetic", "fast"}),
     HARNESS_TEST(TestSkipsHere)},
    {HARNESS_BENCHMARK(BenchmarkAllocates, harness::Labels{"memory"})}};

}  // namespace
