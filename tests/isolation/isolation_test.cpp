// Tests that end every way a process can, for the process tests of isolated
// runs (-test.isolate): each must fail alone, with the reason, and the tests
// after it must still run.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "harness/harness.h"

namespace {

void TestPass(harness::TestContext& t) { t.Log("passed"); }

void TestFail(harness::TestContext& t) {
  std::printf("printed before failing\n");
  t.Error("failed on purpose");
}

void TestSegfault(harness::TestContext& t) {
  t.Log("about to crash");
  std::printf("printed, never flushed: ");
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void TestAbort(harness::TestContext&) { std::abort(); }

void TestExitZero(harness::TestContext& t) {
  t.Log("about to exit");
  std::printf("printed before exit\n");
  std::exit(0);
}

// Stopped by -test.testtimeout.
void TestHang(harness::TestContext& t) {
  t.Log("hanging");
  std::printf("printed, never flushed, before hanging\n");
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

// Touches memory as fast as it can until -test.memlimit stops it; the cases
// set a limit far below where it gives up.
void TestMemoryHog(harness::TestContext& t) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  constexpr std::size_t kGiveUp = std::size_t{4} << 30;
  std::vector<std::unique_ptr<char[]>> chunks;
  for (std::size_t held = 0; held < kGiveUp; held += kChunk) {
    chunks.emplace_back(new char[kChunk]);
    std::memset(chunks.back().get(), 1, kChunk);
  }
  t.Error("held", kGiveUp >> 30, "GiB and was never stopped");
}

// Passes only in a process of its own: it leaves the process changed.
void TestChangesItsProcess(harness::TestContext& t) {
  static bool changed = false;
  if (changed) t.Error("a test before this one changed the process");
  changed = true;
  setenv("ORVANE_ISOLATION_CHANGED", "1", 1);
}

void TestSeesNoChange(harness::TestContext& t) {
  if (std::getenv("ORVANE_ISOLATION_CHANGED") != nullptr) {
    t.Error("sees what an earlier test changed in its process");
  }
}

// For the overlap case: what takes twelve seconds one after another takes
// three with four processes at once.
void TestSleepA(harness::TestContext&) {
  std::this_thread::sleep_for(std::chrono::seconds(3));
}
void TestSleepB(harness::TestContext&) {
  std::this_thread::sleep_for(std::chrono::seconds(3));
}
void TestSleepC(harness::TestContext&) {
  std::this_thread::sleep_for(std::chrono::seconds(3));
}
void TestSleepD(harness::TestContext&) {
  std::this_thread::sleep_for(std::chrono::seconds(3));
}

// Nested routines left open by a dying process: a crash two subtests deep,
// and a parallel test that exits once it has continued, its siblings run.
void TestNestedCrash(harness::TestContext& t) {
  t.Run("outer", [](harness::TestContext& t) {
    t.Log("inside outer");
    t.Run("inner", [](harness::TestContext& t) {
      t.Log("about to crash");
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    });
  });
}

void TestNestedParallelExit(harness::TestContext& t) {
  t.Parallel();
  std::exit(3);
}

void BenchmarkSegfaults(harness::BenchContext& b) {
  if (b.N > 1) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
}

void BenchmarkLoop(harness::BenchContext& b) {
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(sum += i);
}

// For the per-test limit: five subtests of 400 ms each, so a limit of one
// second is passed by the test as a whole, never between two subtests.
void TestSubtestsSleep(harness::TestContext& t) {
  for (int i = 0; i < 5; ++i) {
    t.Run("step", [](harness::TestContext&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
  }
}

const harness::Suite kSuite{"orvane/tests/isolation",
                            {
                                HARNESS_TEST(TestPass),
                                HARNESS_TEST(TestFail),
                                HARNESS_TEST(TestSegfault),
                                HARNESS_TEST(TestAbort),
                                HARNESS_TEST(TestExitZero),
                                HARNESS_TEST(TestHang),
                                HARNESS_TEST(TestMemoryHog),
                                HARNESS_TEST(TestChangesItsProcess),
                                HARNESS_TEST(TestSeesNoChange),
                                HARNESS_TEST(TestSleepA),
                                HARNESS_TEST(TestSleepB),
                                HARNESS_TEST(TestSleepC),
                                HARNESS_TEST(TestSleepD),
                                HARNESS_TEST(TestSubtestsSleep),
                                HARNESS_TEST(TestNestedCrash),
                                HARNESS_TEST(TestNestedParallelExit),
                            },
                            {
                                HARNESS_BENCHMARK(BenchmarkSegfaults),
                                HARNESS_BENCHMARK(BenchmarkLoop),
                            }};

}  // namespace
