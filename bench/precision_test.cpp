// Benchmarks whose timed span holds nothing but the work: compare.sh runs
// them beside the same loops under the reference library, to tell our
// harness's own spread and bias from the work's.
#include <cstdint>

#include "harness/harness.h"
#include "workloads.h"

namespace {

void BenchmarkMulAddChain(harness::BenchContext& b) {
  std::uint64_t x = 1;
  for (std::int64_t i = 0; i < b.N; ++i) {
    x = workloads::MulAdd(x);
    harness::Keep(x);
  }
}

void BenchmarkVirtualSink(harness::BenchContext& b) {
  bytes::ByteSink& sink = workloads::CountingSink();
  for (std::int64_t i = 0; i < b.N; ++i) {
    workloads::WriteOneByte(sink);
  }
}

void BenchmarkNewDelete(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    workloads::NewDelete(i);
  }
}

const harness::Suite kSuite{"orvane/bench/precision",
                            {},
                            {
                                HARNESS_BENCHMARK(BenchmarkMulAddChain),
                                HARNESS_BENCHMARK(BenchmarkVirtualSink),
                                HARNESS_BENCHMARK(BenchmarkNewDelete),
                            }};

}  // namespace
