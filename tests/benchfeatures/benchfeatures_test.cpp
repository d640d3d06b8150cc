// Benchmarks for the process tests of the benchmark runner's features.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "harness/harness.h"

namespace {

// Waits on the clock without giving up the processor, as set-up work would.
void Spin(std::chrono::microseconds how_long) {
  const auto until = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// The timer runs for a few nanoseconds of each iteration's 200us, so N grows
// on measured time alone; without the wall-clock bound a 20ms benchtime
// would take minutes.
void BenchmarkStoppedTimer(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    b.StopTimer();
    Spin(std::chrono::microseconds(200));
    b.StartTimer();
  }
}

void BenchmarkBytes(harness::BenchContext& b) {
  std::vector<char> source(4096, 'x'), target(4096);
  b.SetBytes(static_cast<std::int64_t>(source.size()));
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::memcpy(target.data(), source.data(), source.size());
    harness::KeepMemory();
  }
}

// Every figure of its result line is one it reports, so the line is the same
// on every machine.
void BenchmarkMetrics(harness::BenchContext& b) {
  b.ReportMetric(2.5, "ratio");
  b.ReportMetric(1, "hits/op");
  b.ReportMetric(0, "hits/op");  // reported again: replaces the 1
  b.ReportMetric(42, "ns/op");
  b.ReportMetric(7, "MB/s");
  b.ReportMetric(123456, "B/op");
  b.ReportMetric(3.9, "allocs/op");
}

void BenchmarkBadUnits(harness::BenchContext& b) {
  b.ReportMetric(1, "per op");
  b.ReportMetric(1, "");
  b.ReportMetric(1, "ok/op");
}

// Counts the iterations that the threads are handed: the total must be N
// whatever the thread count.
void BenchmarkParallel(harness::BenchContext& b) {
  std::atomic<std::int64_t> iterations{0};
  std::atomic<int> threads{0};
  b.SetParallelism(2);
  b.RunParallel([&](harness::ParallelIterator& it) {
    threads.fetch_add(1, std::memory_order_relaxed);
    std::int64_t mine = 0;
    while (it.Next()) ++mine;
    iterations.fetch_add(mine, std::memory_order_relaxed);
  });
  if (iterations.load() != b.N) {
    b.Error("RunParallel handed out", iterations.load(), "iterations of", b.N);
  }
  // A thread per processor twice over, but no more than there are
  // iterations.
  const std::int64_t expected =
      std::min<std::int64_t>(2 * harness::Procs(), b.N);
  if (threads.load() != expected) {
    b.Error("RunParallel ran", threads.load(), "threads under",
            harness::Procs(), "processors with parallelism 2 for N =", b.N);
  }
}

// The example of RunParallel in docs/benchmarks.md: every thread increments
// one shared counter, whose cache line then moves between the processors at
// each step, so ns/op grows with -test.cpu instead of shrinking ...
void BenchmarkSharedCounter(harness::BenchContext& b) {
  std::atomic<std::int64_t> counter{0};
  b.RunParallel([&](harness::ParallelIterator& it) {
    while (it.Next()) counter.fetch_add(1, std::memory_order_relaxed);
  });
}

// ... while counters of their own, each on a cache line of its own, scale.
void BenchmarkOwnCounters(harness::BenchContext& b) {
  struct alignas(64) Padded {
    std::atomic<std::int64_t> value{0};
  };
  std::vector<Padded> counters(static_cast<std::size_t>(harness::Procs()));
  std::atomic<std::size_t> next{0};
  b.RunParallel([&](harness::ParallelIterator& it) {
    std::atomic<std::int64_t>& mine = counters[next.fetch_add(1)].value;
    while (it.Next()) mine.fetch_add(1, std::memory_order_relaxed);
  });
}

// One thread, whichever finishes first, lets an exception escape.
void BenchmarkParallelThrows(harness::BenchContext& b) {
  std::atomic<bool> thrown{false};
  b.RunParallel([&](harness::ParallelIterator& it) {
    while (it.Next()) {
    }
    if (!thrown.exchange(true)) throw std::runtime_error("worker gave up");
  });
}

// Sleeps through most of each iteration with the timer running: the wall
// time is there, the CPU time is not.
void BenchmarkSleeps(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Each iteration uses 100us of CPU time on whichever of RunParallel's
// threads takes it, however long the machine keeps it waiting: the
// process's CPU time per iteration is at least that, though the thread that
// called RunParallel does none of the work.
void BenchmarkBurnsCpu(harness::BenchContext& b) {
  b.RunParallel([](harness::ParallelIterator& it) {
    while (it.Next()) {
      timespec start{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      timespec now = start;
      while ((now.tv_sec - start.tv_sec) * 1'000'000'000L +
                 (now.tv_nsec - start.tv_nsec) <
             100'000L) {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      }
    }
  });
}

const harness::Suite kSuite{"orvane/tests/benchfeatures",
                            {},
                            {
                                HARNESS_BENCHMARK(BenchmarkStoppedTimer),
                                HARNESS_BENCHMARK(BenchmarkBytes),
                                HARNESS_BENCHMARK(BenchmarkMetrics),
                                HARNESS_BENCHMARK(BenchmarkBadUnits),
                                HARNESS_BENCHMARK(BenchmarkParallel),
                                HARNESS_BENCHMARK(BenchmarkParallelThrows),
                                HARNESS_BENCHMARK(BenchmarkSharedCounter),
                                HARNESS_BENCHMARK(BenchmarkOwnCounters),
                                HARNESS_BENCHMARK(BenchmarkSleeps),
                                HARNESS_BENCHMARK(BenchmarkBurnsCpu),
                            }};

}  // namespace
