// Tests and benchmarks that exercise every way a routine can end and report,
// so that the process tests can hold the harness's report to its exact form.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "harness/harness.h"

namespace {

void TestPass(harness::TestContext&) {}

void TestLogLines(harness::TestContext& t) {
  t.Log("one line");
  t.Log("first\nsecond\nthird\n");
  // One call mixes a positive and a negative int, a bool, a char, a short and a very large double
  // and a null pointer, so a change in how any of these is written shows up in this one line.
  t.Log("values:", 42, -7, true, 'c', 2.5, 1e21, static_cast<void*>(nullptr));
}

void TestError(harness::TestContext& t) {
  t.Error("went wrong:", 42);
  // Error returns to the routine, so this entry has to follow the error in the report; it also
  // logs what Failed() says once an error is recorded.
  t.Log("still running, failed =", t.Failed());
}

void TestFatal(harness::TestContext& t) {
  // Fatal ends the routine, which makes the entry after it a marker: if it turns up in a report,
  // the routine was not stopped.
  t.Fatal("stopping here");
  t.Log("never logged");
}

// Fails without giving a reason, so the report has to show a failure with no entry from the
// routine.
void TestFailSilently(harness::TestContext& t) { t.Fail(); }

void TestSkip(harness::TestContext& t) {
  t.Skip("not on this machine");
  t.Log("never logged");
}

// The failure is recorded before the skip, so the report has to settle on one result for a routine
// that did both.
void TestSkipAfterError(harness::TestContext& t) {
  t.Error("failed first");
  t.SkipNow();
}

// Output takes three routes: stdio, iostream and a direct write(), with a log entry among them.
// write() bypasses the stdio buffer, and the last printf returns without a flush, so its text may
// still be buffered when the routine ends.
void TestPrints(harness::TestContext& t) {
  std::printf("printf line\n");
  t.Log("logged between");
  std::cout << "iostream line" << std::endl;
  // An array, not a pointer, so that sizeof counts the text: 12 bytes with the terminating NUL, of
  // which the write passes on 11.
  const char raw[] = "write line\n";
  (void)!write(STDOUT_FILENO, raw, sizeof raw - 1);
  std::printf("unflushed printf line\n");
}

void TestThrows(harness::TestContext&) {
  throw std::runtime_error("boom");
}

void TestFailNowFromOtherThread(harness::TestContext& t) {
  // FailNow is called on a second thread, so it cannot unwind this routine's stack. The join comes
  // first, so the failure is recorded before the entry below and the captured reference to t stays
  // valid.
  std::thread([&t] { t.FailNow(); }).join();
  t.Log("the test itself went on");
}

void TestProcs(harness::TestContext& t) { t.Log("procs", harness::Procs()); }

void TestName(harness::TestContext& t) { t.Log("my name is", t.Name()); }

void TestSegfault(harness::TestContext& t) {
  t.Log("about to crash");
  // With no newline and no flush, this text can still sit in the stdio buffer when the process
  // dies.
  std::printf("printed but not flushed: ");
  // volatile keeps the compiler from dropping the store through the null pointer.
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void TestAbort(harness::TestContext&) { std::abort(); }

void TestHang(harness::TestContext&) {
  // Long enough to outlast a short time limit, yet finite, so the routine returns by itself when
  // no limit is set.
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

void BenchmarkLoop(harness::BenchContext& b) {
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < b.N; ++i) {
    sum += i;
    harness::Keep(sum);
  }
}

void BenchmarkAllocs(harness::BenchContext& b) {
  b.ReportAllocs();
  for (std::int64_t i = 0; i < b.N; ++i) {
    // Each iteration makes one heap allocation of 8 bytes and frees it at the end of the loop
    // body.
    auto value = std::make_unique<std::int64_t>(i);
    harness::Keep(value);
  }
}

void BenchmarkFails(harness::BenchContext& b) {
  // A call with N = 1 returns normally, so the failure comes only in a call with a larger N.
  if (b.N > 1) b.Fatal("fails once N is", b.N);
}

void BenchmarkSkips(harness::BenchContext& b) { b.Skip("nothing to measure"); }

void BenchmarkCrashes(harness::BenchContext& b) {
  // As in BenchmarkFails, a call with N = 1 succeeds; here a larger N ends the whole process.
  if (b.N > 1) std::abort();
}

// Every thread logs the same text, so the report is the same line over and
// over, whatever order the threads run in; a lost or torn entry shows.
constexpr int kThreads = 16;

void TestLogsFromThreads(harness::TestContext& t) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&t, &start] {
      // No thread logs until all 16 have arrived, which makes their calls overlap. With two
      // entries each, the report should hold 32 equal lines.
      start.arrive_and_wait();
      for (int entry = 0; entry < 2; ++entry) {
        t.Log("logged from one of", kThreads, "threads at once");
      }
    });
  }
  // The threads use t and start by reference, so they must finish before this routine returns.
  for (std::thread& thread : threads) thread.join();
}

// The thread outlives the test and the run; the run must end all the same.
void TestLeavesThreadRunning(harness::TestContext&) {
  // The lambda captures nothing, so nothing it uses dies with the routine. Without detach,
  // destroying the joinable std::thread would call std::terminate.
  std::thread([] {
    while (true) std::this_thread::sleep_for(std::chrono::hours(1));
  }).detach();
}

// Routines reach the harness only through these lists, so a new one must be added here by hand.
const harness::Suite kSuite{
    "orvane/tests/selftest",
    {
        HARNESS_TEST(TestPass),
        HARNESS_TEST(TestLogLines),
        HARNESS_TEST(TestError),
        HARNESS_TEST(TestFatal),
        HARNESS_TEST(TestFailSilently),
        HARNESS_TEST(TestSkip),
        HARNESS_TEST(TestSkipAfterError),
        HARNESS_TEST(TestPrints),
        HARNESS_TEST(TestThrows),
        HARNESS_TEST(TestFailNowFromOtherThread),
        HARNESS_TEST(TestProcs),
        HARNESS_TEST(TestName),
        HARNESS_TEST(TestSegfault),
        HARNESS_TEST(TestAbort),
        HARNESS_TEST(TestHang),
        HARNESS_TEST(TestLogsFromThreads),
        HARNESS_TEST(TestLeavesThreadRunning),
    },
    {
        HARNESS_BENCHMARK(BenchmarkLoop),
        HARNESS_BENCHMARK(BenchmarkAllocs),
        HARNESS_BENCHMARK(BenchmarkFails),
        HARNESS_BENCHMARK(BenchmarkSkips),
        HARNESS_BENCHMARK(BenchmarkCrashes),
    }};

}  // namespace
