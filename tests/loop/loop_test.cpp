// Benchmarks in the form that loops over the context: what the loop
// measures, how often the routine runs, and the routines that mix the loop
// with b.N or with RunParallel.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "harness/harness.h"

namespace {

// Prints a line per call, so that a case sees the routine run once per
// measurement, and reports how many iterations the loop ran in all.
void BenchmarkCounted(harness::BenchContext& b) {
  std::printf("set-up\n");
  std::int64_t iterations = 0;
  for (auto _ : b) ++iterations;
  b.ReportMetric(static_cast<double>(iterations), "iterations");
}

// Set-up and teardown that take far longer than the loop: neither counts.
void BenchmarkSlowSetUp(harness::BenchContext& b) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::int64_t sum = 0;
  for (auto _ : b) harness::Keep(sum += 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// Each iteration sleeps 100us with the timer stopped: only the rest counts.
void BenchmarkStopsTimer(harness::BenchContext& b) {
  std::int64_t sum = 0;
  for (auto _ : b) {
    b.StopTimer();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    b.StartTimer();
    harness::Keep(sum += 1);
  }
}

// One allocation of 64 bytes per iteration, 64 bytes processed.
void BenchmarkAllocates(harness::BenchContext& b) {
  b.ReportAllocs();
  b.SetBytes(64);
  for (auto _ : b) {
    auto* block = new char[64];
    harness::KeepMemory(block);
    delete[] block;
  }
}

void BenchmarkSizes(harness::BenchContext& b) {
  for (int size : {1, 8}) {
    b.Run("size=" + std::to_string(size), [size](harness::BenchContext& sb) {
      std::int64_t sum = 0;
      for (auto _ : sb) {
        for (int i = 0; i < size; ++i) harness::Keep(sum += i);
      }
    });
  }
}

// Runs b.N iterations in its first call, and loops in the later ones.
void BenchmarkMixesN(harness::BenchContext& b) {
  if (b.N == 1) {
    for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
    return;
  }
  for (auto _ : b) {
  }
}

void BenchmarkLoopsTwice(harness::BenchContext& b) {
  for (auto _ : b) {
  }
  for (auto _ : b) {
  }
}

void BenchmarkParallelInLoop(harness::BenchContext& b) {
  for (auto _ : b) {
    b.RunParallel([](harness::ParallelIterator& it) {
      while (it.Next()) {
      }
    });
  }
}

const harness::Suite kSuite{"orvane/tests/loop",
                            {},
                            {
                                HARNESS_BENCHMARK(BenchmarkCounted),
                                HARNESS_BENCHMARK(BenchmarkSlowSetUp),
                                HARNESS_BENCHMARK(BenchmarkStopsTimer),
                                HARNESS_BENCHMARK(BenchmarkAllocates),
                                HARNESS_BENCHMARK(BenchmarkSizes),
                                HARNESS_BENCHMARK(BenchmarkMixesN),
                                HARNESS_BENCHMARK(BenchmarkLoopsTwice),
                                HARNESS_BENCHMARK(BenchmarkParallelInLoop),
                            }};

}  // namespace
