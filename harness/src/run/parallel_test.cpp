/*
 * Checks how the iterations of a parallel benchmark are divided and run. The first tests drive
 * iterators over a shared ParallelWork by hand and pin down the batch size and thread count; the
 * later ones go through RunParallel, on a LoneBenchState directly or by way of a BenchContext.
 * Bodies count what they take in atomics, so a lost or repeated iteration shows up as a wrong
 * total.
 */
#include "harness/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_state.h"
#include "lone_state.h"

namespace harness::detail {
namespace {

struct Case {
  std::int64_t n;
  int threads;
};

// Shapes that break a careless split: fewer iterations than threads, one
// iteration, a count one past a whole number of batches, one thread, many.
const Case kCases[] = {
    {1, 1},    {1, 8},     {7, 8},      {8, 8},         {100, 3},
    {1001, 4}, {9999, 16}, {10'001, 1}, {2'000'003, 7}, {12'345'678, 32},
};

TEST(ParallelIteratorTest, ThreadsTogetherGetExactlyN) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "n " << c.n << ", threads " << c.threads);
    ParallelWork work;
    work.n = c.n;
    // With a batch of 2, for example, 1001 iterations make 500 full batches and a last one that
    // NextBatch cuts to 1.
    work.batch = ParallelBatch(c.n, c.threads);
    std::atomic<std::int64_t> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < c.threads; ++t) {
      threads.emplace_back([&] {
        // One iterator per thread: what is left of a batch is kept in the iterator without
        // synchronization, and only the counter in `work` is shared.
        ParallelIterator it(work);
        std::int64_t mine = 0;
        while (it.Next()) ++mine;
        EXPECT_FALSE(it.Next()) << "an iterator came back to life";
        total.fetch_add(mine);
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(total.load(), c.n);
  }
}

TEST(ParallelIteratorTest, BatchesStayWithinBounds) {
  EXPECT_EQ(ParallelBatch(1, 1), 1);
  // The expected sizes fit a hundredth of a thread's share, kept between 1 and 10'000: 1'000'000 /
  // 10 / 100 is 1'000, while 1'000 / 64 / 100 rounds down to 0 and becomes 1. Zero threads count
  // as one.
  EXPECT_EQ(ParallelBatch(1'000'000'000, 1), 10'000);
  EXPECT_EQ(ParallelBatch(1'000'000, 10), 1'000);
  EXPECT_EQ(ParallelBatch(1'000, 64), 1);
  EXPECT_EQ(ParallelBatch(1'000, 0), 10);
  EXPECT_EQ(ParallelBatch(1'000'000'000, INT64_MAX), 1);
}

TEST(RunParallelTest, NoMoreThreadsThanIterations) {
  // Expected is procs * parallelism, with a zero factor taken as 1, and at most n. In the last row
  // the product is 2^63, one past INT64_MAX, so a plain multiplication would overflow.
  const struct {
    std::int64_t procs;
    int parallelism;
    std::int64_t n;
    std::int64_t expected;
  } kThreads[] = {
      {4, 1, 1000, 4},
      {4, 2, 1000, 8},
      {4, 2, 1, 1},
      {4, 2, 5, 5},
      {1, 0, 10, 1},
      {0, 1, 10, 1},
      {INT64_MAX, 1, 1'000'000'000, 1'000'000'000},
      {INT64_MAX, 1000, 7, 7},
      {INT64_MAX / 2 + 1, 2, INT64_MAX, INT64_MAX},
  };
  for (const auto& c : kThreads) {
    EXPECT_EQ(ParallelThreads(c.procs, c.parallelism, c.n), c.expected)
        << c.procs << " procs, parallelism " << c.parallelism << ", n " << c.n;
  }
}

TEST(RunParallelTest, RunsEveryThreadAndStopsTheTimerWhileTheyStart) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "n " << c.n << ", threads " << c.threads);
    LoneBenchState state("BenchmarkX");
    state.StartTimer();
    std::atomic<std::int64_t> total{0};
    std::mutex mutex;
    std::set<std::thread::id> seen;
    RunParallel(state, c.n, c.threads, [&](ParallelIterator& it) {
      {
        std::lock_guard lock(mutex);
        seen.insert(std::this_thread::get_id());
      }
      std::int64_t mine = 0;
      while (it.Next()) ++mine;
      total.fetch_add(mine);
    });
    EXPECT_TRUE(state.TimerRunning()) << "a running timer must run on";
    state.StopTimer();
    EXPECT_EQ(total.load(), c.n);
    // With 1 iteration and 8 threads this still expects 8 ids: a thread that gets no iteration
    // runs the body too.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.threads));
    EXPECT_FALSE(state.Failed());
  }
}

TEST(RunParallelTest, AStoppedTimerStaysStoppedAndFailuresReachTheState) {
  LoneBenchState state("BenchmarkX");
  RunParallel(state, 10, 3, [](ParallelIterator& it) {
    while (it.Next()) {
    }
    // An exception that left a std::thread's function would end the process, so it has to be
    // caught on its thread and recorded in the state.
    throw std::logic_error("no");
  });
  EXPECT_FALSE(state.TimerRunning());
  EXPECT_EQ(state.Elapsed(), BenchState::Clock::duration::zero());
  EXPECT_TRUE(state.Failed());
  EXPECT_NE(state.TakeLog().find("std::logic_error: no"), std::string::npos);
}

// A body of RunParallel given as a plain function.
std::atomic<std::int64_t> function_iterations{0};
void CountIterations(ParallelIterator& it) {
  while (it.Next()) function_iterations.fetch_add(1);
}

TEST(RunParallelTest, TakesAnyCallable) {
  LoneBenchState state("BenchmarkX");
  BenchContext b(state, 100);
  std::atomic<std::int64_t> total{0};
  // A lambda given as an lvalue, whose result is dropped.
  const auto counting = [&total](ParallelIterator& it) {
    while (it.Next()) total.fetch_add(1);
    return true;
  };
  b.RunParallel(counting);
  EXPECT_EQ(total.load(), 100);
  // The unique_ptr makes this callable move-only, so it cannot be stored in a std::function. Each
  // iteration adds 2, which takes the total from 100 to 300.
  b.RunParallel(
      [&total, owned = std::make_unique<int>(2)](ParallelIterator& it) {
        while (it.Next()) total.fetch_add(*owned);
      });
  EXPECT_EQ(total.load(), 300);
  b.RunParallel(CountIterations);
  EXPECT_EQ(function_iterations.load(), 100);
  // A pointer to a member, as std::invoke calls it: one iteration a thread.
  b.RunParallel(&ParallelIterator::Next);
  EXPECT_FALSE(state.Failed()) << state.TakeLog();
}

TEST(RunParallelTest, AnEmptyBodyThrowsOnEachThread) {
  // Calling a null function pointer is undefined, unlike calling an empty std::function, which
  // throws; all three forms must end in the same std::bad_function_call.
  void (*no_function)(ParallelIterator&) = nullptr;
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    LoneBenchState state("BenchmarkX");
    BenchContext b(state, 100);
    if (form == 0) b.RunParallel(nullptr);
    if (form == 1) b.RunParallel(no_function);
    if (form == 2) b.RunParallel(std::function<void(ParallelIterator&)>());
    EXPECT_TRUE(state.Failed());
    EXPECT_NE(state.TakeLog().find("std::bad_function_call"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace harness::detail
