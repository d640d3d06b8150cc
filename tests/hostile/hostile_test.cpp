// Tests that attack the harness on purpose: they end the process or their
// thread, crash in odd places, outlive themselves, and take standard output
// away from under the report. The process cases run them one or a few at a
// time and check that the report still tells the truth: the failing test is
// named, what was printed before the fault survives, and the status is not 0.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "harness/harness.h"

namespace {

using std::chrono_literals::operator""ms;

void TestPass(harness::TestContext&) {}

void TestError(harness::TestContext& t) { t.Error("failed"); }

// Ending the process.

void TestErrorThenExit(harness::TestContext& t) {
  t.Error("failed");
  std::exit(0);
}

void TestQuickExit(harness::TestContext&) { std::quick_exit(0); }

void TestExitFromThread(harness::TestContext&) {
  std::thread([] { std::exit(0); }).join();
}

// Neither can be caught in-process: only the verdict line's absence tells.
void TestUnderscoreExit(harness::TestContext&) { _exit(0); }

void TestExecs(harness::TestContext&) {
  execl("/bin/true", "true", static_cast<char*>(nullptr));
}

void BenchmarkExits(harness::BenchContext& b) {
  if (b.N > 1) std::exit(0);
}

// Ending the routine's own thread.

void TestPthreadExit(harness::TestContext&) { pthread_exit(nullptr); }

void BenchmarkPthreadExits(harness::BenchContext& b) {
  if (b.N > 1) pthread_exit(nullptr);
}

// A context used after its test ended: the thread logs through it once the
// next test is running.

void TestLateError(harness::TestContext& t) {
  std::thread([&t] {
    std::this_thread::sleep_for(100ms);
    t.Error("late error");
  }).detach();
}

void TestOutlivesLateError(harness::TestContext&) {
  std::this_thread::sleep_for(300ms);
}

// Output written just before the process goes down. The raw write reaches
// the descriptor at once; the printf line waits in stdio's buffer.

void PrintBeforeFault() {
  const char raw[] = "written raw\n";
  (void)!write(STDOUT_FILENO, raw, sizeof raw - 1);
  std::printf("printed, not flushed\n");
}

void TestPrintsThenCrashes(harness::TestContext&) {
  PrintBeforeFault();
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void TestPrintsThenHangs(harness::TestContext&) {
  PrintBeforeFault();
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

// Signals.

void TestSegfault(harness::TestContext&) {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void ReRaise(int signal) {
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void TestInstallsSegvHandler(harness::TestContext&) {
  ::signal(SIGSEGV, ReRaise);
}

// Deep enough for any stack; the volatile frame keeps the compiler from
// turning the recursion into a loop.
int Recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == 1 << 30) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

void TestThreadStackOverflow(harness::TestContext&) {
  std::thread([] { Recurse(0); }).join();
}

// Standard output taken away.

void TestClosesStdout(harness::TestContext&) { close(STDOUT_FILENO); }

void TestRedirectsStdout(harness::TestContext&) {
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
}

void TestFclosesStdout(harness::TestContext&) { std::fclose(stdout); }

void TestNonblockingStdout(harness::TestContext&) {
  fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
}

void TestRestoresSigpipe(harness::TestContext&) { ::signal(SIGPIPE, SIG_DFL); }

// Logging and printing in quantity.

void TestLogsMany(harness::TestContext& t) {
  for (int i = 1; i <= 2000; ++i) t.Log("entry", i);
}

void TestLogsForever(harness::TestContext& t) {
  for (std::int64_t i = 1;; ++i) t.Log("entry", i);
}

// Lines well above the 4 KiB that a pipe writes in one piece.
void TestPrintsLongLines(harness::TestContext&) {
  const std::string line(20'000, 'x');
  for (int i = 0; i < 200; ++i) std::printf("%s\n", line.c_str());
}

// A megabyte: more than a pipe holds, so a reader that never reads blocks
// this test in write(2) for good.
void TestFloodsStdout(harness::TestContext&) {
  const std::string line(1023, 'y');
  for (int i = 0; i < 1024; ++i) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Exceptions and std::terminate.

struct NullWhat : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

void TestWhatNull(harness::TestContext&) { throw NullWhat(); }

void TestFailNowInNoexceptThread(harness::TestContext& t) {
  std::thread([&t]() noexcept { t.FailNow(); }).join();
}

void TestFailNowInCatchAll(harness::TestContext& t) {
  std::thread([&t] {
    try {
      t.FailNow();
    } catch (...) {
    }
  }).join();
}

void Throw() { throw std::runtime_error("escaped"); }

void TestThrowsInNoexceptThread(harness::TestContext&) {
  std::thread([]() noexcept { Throw(); }).join();
}

// Ending the process from inside nested and parallel routines.

void TestExitInSubtest(harness::TestContext& t) {
  t.Log("parent entry");
  t.Run("child", [](harness::TestContext& child) {
    child.Error("child failed");
    std::exit(0);
  });
}

std::atomic<bool> parallel_waiter_running{false};

void TestParallelWaits(harness::TestContext& t) {
  t.Parallel();
  parallel_waiter_running.store(true);
  std::this_thread::sleep_for(std::chrono::seconds(5));
}

void TestParallelExits(harness::TestContext& t) {
  t.Parallel();
  while (!parallel_waiter_running.load()) {
    std::this_thread::sleep_for(1ms);
  }
  std::exit(0);
}

// A subtest's context used after the subtest ended, while its parent still
// runs: the parent must not get the call.
void TestLateSubtestError(harness::TestContext& t) {
  t.Run("child", [](harness::TestContext& child) {
    std::thread([&child] {
      std::this_thread::sleep_for(100ms);
      child.Error("late error");
    }).detach();
  });
  std::this_thread::sleep_for(300ms);
}

// A process the test forks has a copy of the run: how it ends is the
// test's business, not a report of the run's.

// The status a child forked to run `body` ended with.
template <typename Body>
int ForkedStatus(Body body) {
  const pid_t child = fork();
  if (child == 0) body();
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// quick_exit runs the same hook as exit, without the leak report that exit
// adds under a sanitizer for the memory the child copied.
void TestForkedChildExits(harness::TestContext& t) {
  const int status = ForkedStatus([] {
    std::printf("printed by the child\n");
    std::fflush(stdout);
    std::quick_exit(3);
  });
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) {
    t.Error("the child's status: ", status);
  }
}

void TestForkedChildIsKilled(harness::TestContext& t) {
  const int status = ForkedStatus([] {
    raise(SIGTERM);
    std::abort();  // not reached
  });
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) {
    t.Error("the child's status: ", status);
  }
}

// More than the capture's pipe and the report's queue hold at once, all of
// it on its way to the report when the fault comes.
constexpr int kFloodLines = 200000;

void Flood() {
  for (int line = 1; line <= kFloodLines; ++line) {
    std::printf("line %d\n", line);
  }
}

void TestFloodsThenCrashes(harness::TestContext&) {
  Flood();
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void TestFloodsThenHangs(harness::TestContext&) {
  Flood();
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

void TestFloodsThenExits(harness::TestContext&) {
  Flood();
  std::exit(0);
}

// A thread of the test floods standard output with numbered lines of about
// 1 KiB, written straight to the descriptor, while the reader of the report
// may have stopped reading for a while.
void FloodFromThread(std::int64_t lines) {
  std::thread([lines] {
    const std::string tail(900, 'z');
    for (std::int64_t i = 1; i <= lines; ++i) {
      char line[1024];
      const int n = std::snprintf(line, sizeof line, "line %lld %s\n",
                                  static_cast<long long>(i), tail.c_str());
      (void)!write(STDOUT_FILENO, line, static_cast<std::size_t>(n));
    }
  }).detach();
}

void TestThreadFloodsThenExits(harness::TestContext&) {
  FloodFromThread(INT64_MAX);
  std::this_thread::sleep_for(500ms);
  std::exit(0);
}

void TestThreadFloodsThenHangs(harness::TestContext&) {
  FloodFromThread(3000);
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

void TestPrintsALotAndPasses(harness::TestContext&) {
  const std::string tail(900, 'z');
  for (int i = 1; i <= 200; ++i) std::printf("line %d %s\n", i, tail.c_str());
}

// A stack overflow in a subtest, which runs on a stack of its own.
void TestSubtestStackOverflow(harness::TestContext& t) {
  t.Run("deep", [](harness::TestContext&) { Recurse(0); });
}

// FailNow and Fatal end only the routine whose context they are called on,
// and only on its own thread: a subtest runs inside its parent's call, yet
// is no more its parent's own than a thread of the parent's is.
void TestEndsOnlyItsOwn(harness::TestContext& t) {
  t.Run("a", [](harness::TestContext& a) {
    a.Run("b", [](harness::TestContext& b) {
      b.Run("c", [](harness::TestContext& c) { c.Fatal("ends c alone"); });
      b.Log("b goes on after c");
    });
    a.Log("a goes on after b");
  });
  t.Run("helper", [](harness::TestContext& s) {
    std::thread([&s] { s.FailNow(); }).join();
    s.Log("the subtest goes on after its helper thread ended");
  });
  const bool passed =
      t.Run("parents_context", [&t](harness::TestContext&) { t.FailNow(); });
  t.Log("the parent goes on; the subtest passed:", passed);
  t.Run("pthread_exit", [](harness::TestContext&) { pthread_exit(nullptr); });
  t.Log("the parent goes on after pthread_exit in a subtest");
}

const harness::Suite kSuite{"orvane/tests/hostile",
                            {
                                HARNESS_TEST(TestPass),
                                HARNESS_TEST(TestErrorThenExit),
                                HARNESS_TEST(TestQuickExit),
                                HARNESS_TEST(TestExitFromThread),
                                HARNESS_TEST(TestUnderscoreExit),
                                HARNESS_TEST(TestExecs),
                                HARNESS_TEST(TestPthreadExit),
                                HARNESS_TEST(TestForkedChildExits),
                                HARNESS_TEST(TestForkedChildIsKilled),
                                HARNESS_TEST(TestFloodsThenCrashes),
                                HARNESS_TEST(TestFloodsThenHangs),
                                HARNESS_TEST(TestFloodsThenExits),
                                HARNESS_TEST(TestThreadFloodsThenExits),
                                HARNESS_TEST(TestThreadFloodsThenHangs),
                                HARNESS_TEST(TestPrintsALotAndPasses),
                                HARNESS_TEST(TestLateError),
                                HARNESS_TEST(TestOutlivesLateError),
                                HARNESS_TEST(TestPrintsThenCrashes),
                                HARNESS_TEST(TestPrintsThenHangs),
                                HARNESS_TEST(TestInstallsSegvHandler),
                                HARNESS_TEST(TestSegfault),
                                HARNESS_TEST(TestThreadStackOverflow),
                                HARNESS_TEST(TestSubtestStackOverflow),
                                HARNESS_TEST(TestEndsOnlyItsOwn),
                                HARNESS_TEST(TestClosesStdout),
                                HARNESS_TEST(TestRedirectsStdout),
                                HARNESS_TEST(TestFclosesStdout),
                                HARNESS_TEST(TestNonblockingStdout),
                                HARNESS_TEST(TestRestoresSigpipe),
                                HARNESS_TEST(TestLogsMany),
                                HARNESS_TEST(TestLogsForever),
                                HARNESS_TEST(TestPrintsLongLines),
                                HARNESS_TEST(TestFloodsStdout),
                                HARNESS_TEST(TestWhatNull),
                                HARNESS_TEST(TestFailNowInNoexceptThread),
                                HARNESS_TEST(TestFailNowInCatchAll),
                                HARNESS_TEST(TestThrowsInNoexceptThread),
                                HARNESS_TEST(TestExitInSubtest),
                                HARNESS_TEST(TestParallelWaits),
                                HARNESS_TEST(TestParallelExits),
                                HARNESS_TEST(TestLateSubtestError),
                                // Last, so that it shows how the report of a
                                // test after the attack came out.
                                HARNESS_TEST(TestError),
                            },
                            {
                                HARNESS_BENCHMARK(BenchmarkExits),
                                HARNESS_BENCHMARK(BenchmarkPthreadExits),
                            }};

}  // namespace
