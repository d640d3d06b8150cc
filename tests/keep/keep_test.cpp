// Benchmarks whose only effect is memory they write or values they compute,
// each at a small and a large size, for keep_case.sh to check that the work
// was kept: time per iteration that grows with the size. A compiler that
// deletes the work leaves an empty loop, which costs the same at both sizes.
//
// The routines follow what keep.h and bench_context.h tell a user to write.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "harness/harness.h"

namespace {

constexpr std::size_t kSmall = 256;
constexpr std::size_t kLarge = 64 * 1024;

// A memset into a buffer on the routine's stack, whose address nothing else
// knows.
template <std::size_t kSize>
void MemsetStack(harness::BenchContext& b) {
  unsigned char buffer[kSize];
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::memset(buffer, static_cast<int>(i), sizeof buffer);
    harness::KeepMemory(buffer);
  }
}

// A memcpy between two stack buffers; the source is not all zeros, so that
// the copy cannot become a memset.
template <std::size_t kSize>
void MemcpyStack(harness::BenchContext& b) {
  unsigned char source[kSize];
  unsigned char target[kSize];
  for (std::size_t i = 0; i < kSize; ++i) {
    source[i] = static_cast<unsigned char>(i * 7 + 1);
  }
  b.ResetTimer();
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::memcpy(target, source, sizeof target);
    harness::KeepMemory(target);
  }
}

// The example of bench_context.h: a copy between two vectors.
template <std::size_t kSize>
void MemcpyVector(harness::BenchContext& b) {
  std::vector<char> source(kSize, 'x'), target(kSize);
  b.ResetTimer();
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::memcpy(target.data(), source.data(), source.size());
    harness::KeepMemory(target.data());
  }
}

// A memset into a heap buffer whose address was handed out once, before the
// loop, so that the form without an argument keeps the stores in it.
template <std::size_t kSize>
void MemsetHandedOut(harness::BenchContext& b) {
  std::vector<unsigned char> buffer(kSize);
  harness::KeepMemory(buffer.data());
  b.ResetTimer();
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::memset(buffer.data(), static_cast<int>(i), buffer.size());
    harness::KeepMemory();
  }
}

// Sizes of the loops of values below, smaller than the buffers since each
// step is a loop iteration of its own rather than a byte of a memset.
constexpr std::size_t kFewValues = 16;
constexpr std::size_t kManyValues = 4096;

// A running sum kept after each addition, as `harness::Keep(sum += 1)` in
// docs/writing-suites.md: without it the loop folds into one closed formula.
template <std::size_t kSize>
void SumKept(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::uint64_t sum = 0;
    for (std::size_t j = 0; j < kSize; ++j) harness::Keep(sum += j);
  }
}

// A temporary kept each time: nothing reads the squares otherwise.
template <std::size_t kSize>
void SquaresKept(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    for (std::size_t j = 0; j < kSize; ++j) harness::Keep(j * j);
  }
}

}  // namespace

// With external linkage, so that code outside this file could read it, which
// is what the form without an argument relies on.
unsigned char keep_test_global_buffer[kLarge];

namespace {

template <std::size_t kSize>
void MemsetGlobal(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::memset(keep_test_global_buffer, static_cast<int>(i), kSize);
    harness::KeepMemory();
  }
}

void BenchmarkSumKeptSmall(harness::BenchContext& b) { SumKept<kFewValues>(b); }
void BenchmarkSumKeptLarge(harness::BenchContext& b) {
  SumKept<kManyValues>(b);
}
void BenchmarkSquaresKeptSmall(harness::BenchContext& b) {
  SquaresKept<kFewValues>(b);
}
void BenchmarkSquaresKeptLarge(harness::BenchContext& b) {
  SquaresKept<kManyValues>(b);
}
void BenchmarkMemsetStackSmall(harness::BenchContext& b) {
  MemsetStack<kSmall>(b);
}
void BenchmarkMemsetStackLarge(harness::BenchContext& b) {
  MemsetStack<kLarge>(b);
}
void BenchmarkMemcpyStackSmall(harness::BenchContext& b) {
  MemcpyStack<kSmall>(b);
}
void BenchmarkMemcpyStackLarge(harness::BenchContext& b) {
  MemcpyStack<kLarge>(b);
}
void BenchmarkMemcpyVectorSmall(harness::BenchContext& b) {
  MemcpyVector<kSmall>(b);
}
void BenchmarkMemcpyVectorLarge(harness::BenchContext& b) {
  MemcpyVector<kLarge>(b);
}
void BenchmarkMemsetHandedOutSmall(harness::BenchContext& b) {
  MemsetHandedOut<kSmall>(b);
}
void BenchmarkMemsetHandedOutLarge(harness::BenchContext& b) {
  MemsetHandedOut<kLarge>(b);
}
void BenchmarkMemsetGlobalSmall(harness::BenchContext& b) {
  MemsetGlobal<kSmall>(b);
}
void BenchmarkMemsetGlobalLarge(harness::BenchContext& b) {
  MemsetGlobal<kLarge>(b);
}

const harness::Suite kSuite{"orvane/tests/keep",
                            {},
                            {HARNESS_BENCHMARK(BenchmarkMemsetStackSmall),
                             HARNESS_BENCHMARK(BenchmarkMemsetStackLarge),
                             HARNESS_BENCHMARK(BenchmarkMemcpyStackSmall),
                             HARNESS_BENCHMARK(BenchmarkMemcpyStackLarge),
                             HARNESS_BENCHMARK(BenchmarkMemcpyVectorSmall),
                             HARNESS_BENCHMARK(BenchmarkMemcpyVectorLarge),
                             HARNESS_BENCHMARK(BenchmarkMemsetHandedOutSmall),
                             HARNESS_BENCHMARK(BenchmarkMemsetHandedOutLarge),
                             HARNESS_BENCHMARK(BenchmarkMemsetGlobalSmall),
                             HARNESS_BENCHMARK(BenchmarkMemsetGlobalLarge),
                             HARNESS_BENCHMARK(BenchmarkSumKeptSmall),
                             HARNESS_BENCHMARK(BenchmarkSumKeptLarge),
                             HARNESS_BENCHMARK(BenchmarkSquaresKeptSmall),
                             HARNESS_BENCHMARK(BenchmarkSquaresKeptLarge)}};

}  // namespace
