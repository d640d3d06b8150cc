// A benchmark that does almost nothing but allocate, for weighing what
// allocation counting adds to every allocation during a measured call.
//
// Each iteration allocates and frees one small object, so the time per
// iteration is the allocator's fast path plus whatever the counter adds to it.
// counting_cost.sh runs it from a build that counts and one that does not.
#include <cstdint>

#include "harness/harness.h"

namespace {

struct Small {
  std::int64_t value[4];
};

void BenchmarkNewDelete(harness::BenchContext& b) {
  b.ReportAllocs();
  for (std::int64_t i = 0; i < b.N; ++i) {
    Small* p = new Small{{i, 0, 0, 0}};
    // Seen by the compiler as read, so the pair cannot be elided.
    harness::Keep(p);
    delete p;
  }
}

const harness::Suite kSuite{
    "orvane/bench/alloc-heavy", {}, {HARNESS_BENCHMARK(BenchmarkNewDelete)}};

}  // namespace
