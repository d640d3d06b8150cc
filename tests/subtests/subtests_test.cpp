// Tests and benchmarks that run subtests and sub-benchmarks every way they
// can end, be named and be selected, for the process tests to hold the
// harness's report of nested runs to its exact form.
#include <chrono>
#include <cstdint>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "harness/harness.h"

namespace {

void Leaf(harness::TestContext& t) { t.Log("leaf", t.Name()); }

// Three levels, each logging; every line of a nested log is indented with
// its test's result line.
void TestNested(harness::TestContext& t) {
  t.Log("parent before");
  t.Run("child", [](harness::TestContext& t) {
    t.Log("child says\ntwo lines");
    t.Run("grandchild", Leaf);
    t.Log("child after its child");
  });
  t.Run("second", Leaf);
  t.Log("parent after");
}

// A failing child fails its parent, its siblings still run, and Run tells
// the parent how each went.
void TestOutcomes(harness::TestContext& t) {
  const bool passed = t.Run("passes", Leaf);
  const bool failed = t.Run("fails", [](harness::TestContext& t) {
    t.Error("went wrong");
    t.Log("goes on after Error");
  });
  const bool fatal = t.Run("fatal", [](harness::TestContext& t) {
    t.Fatal("stops here");
    t.Log("never logged");
  });
  const bool skipped = t.Run("skips", [](harness::TestContext& t) {
    t.Skip("not here");
    t.Log("never logged");
  });
  const bool threw = t.Run("throws", [](harness::TestContext&) {
    throw std::runtime_error("boom");
  });
  t.Log("Run returned", passed, failed, fatal, skipped, threw);
  t.Log("parent failed =", t.Failed());
}

// A child that skips leaves its parent passing.
void TestChildSkips(harness::TestContext& t) {
  t.Run("skips", [](harness::TestContext& t) { t.SkipNow(); });
}

// A parent that ends at once runs no further children.
void TestParentFatal(harness::TestContext& t) {
  t.Run("before", Leaf);
  t.Fatal("parent stops");
  t.Run("never", Leaf);
}

// The subtest runs on a thread of the test's own and is still running when
// the test's routine returns; the test ends only after it.
void TestOutlivesRoutine(harness::TestContext& t) {
  struct Shared {
    std::latch started{1};
    std::latch returned{1};
  };
  auto shared = std::make_shared<Shared>();
  std::thread([&t, shared] {
    const bool ran =
        t.Run("from another thread", [shared](harness::TestContext& t) {
          shared->started.count_down();
          shared->returned.wait();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          t.Log("ran on after the routine returned");
        });
    // A filter that leaves the subtest out must not leave the test waiting.
    if (ran && !shared->started.try_wait()) shared->started.count_down();
  }).detach();
  shared->started.wait();
  t.Log("routine returns");
  shared->returned.count_down();
}

// Names made safe and unique.
void TestNames(harness::TestContext& t) {
  for (const char* name : {"dup", "dup", "dup", "", "", "with space\tand tab",
                           "bell\a", "no\u00a0break", "dup#01", "a/b"}) {
    t.Run(name, [](harness::TestContext& t) { t.Log(t.Name()); });
  }
}

// A table for selection by level: TestSelect/{empty,one,many/{two,three}}.
void TestSelect(harness::TestContext& t) {
  t.Log("parent runs");
  t.Run("empty", Leaf);
  t.Run("one", Leaf);
  t.Run("many", [](harness::TestContext& t) {
    t.Run("two", Leaf);
    t.Run("three", Leaf);
  });
}

void Loop(harness::BenchContext& b) {
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(sum += i);
}

void BenchmarkSizes(harness::BenchContext& b) {
  b.Log("parent called with N =", b.N);
  for (int size : {1, 1024}) {
    b.Run("size=" + std::to_string(size), Loop);
  }
}

void BenchmarkFailsFirst(harness::BenchContext& b) {
  b.Fatal("fails before any Run");
  b.Run("never", Loop);
}

void BenchmarkChildFails(harness::BenchContext& b) {
  b.Run("fails", [](harness::BenchContext& b) {
    if (b.N > 1) b.Error("fails at N =", b.N);
  });
  b.Run("passes", Loop);
}

// Run in a later call than the first: the benchmark was measured as one
// with no children, so this is a mistake.
void BenchmarkRunsLate(harness::BenchContext& b) {
  if (b.N > 1) b.Run("late", Loop);
}

// A subtest's clean-ups run when it ends, before its parent's.
void TestCleanups(harness::TestContext& t) {
  t.Cleanup([&t] { t.Log("parent's clean-up"); });
  t.Run("child", [](harness::TestContext& t) {
    t.Cleanup([&t] { t.Log("child's clean-up"); });
    t.Log("child's body");
  });
  t.Log("parent's body");
}

const harness::Suite kSuite{"orvane/tests/subtests",
                            {
                                HARNESS_TEST(TestNested),
                                HARNESS_TEST(TestOutcomes),
                                HARNESS_TEST(TestChildSkips),
                                HARNESS_TEST(TestParentFatal),
                                HARNESS_TEST(TestOutlivesRoutine),
                                HARNESS_TEST(TestNames),
                                HARNESS_TEST(TestSelect),
                                HARNESS_TEST(TestCleanups),
                            },
                            {
                                HARNESS_BENCHMARK(BenchmarkSizes),
                                HARNESS_BENCHMARK(BenchmarkFailsFirst),
                                HARNESS_BENCHMARK(BenchmarkChildFails),
                                HARNESS_BENCHMARK(BenchmarkRunsLate),
                            }};

}  // namespace
