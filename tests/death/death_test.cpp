// Death checks as a suite writes them: each form passing, and failing in
// each way (the statement returns or throws, the wrong end, a standard
// error that does not match), in a test with other threads running, in
// subtests, in parallel tests, in a loop and in a helper, and a statement
// that hangs.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/harness.h"

HARNESS_PACKAGE("orvane/tests/death");

namespace {

// A matcher object of the test's own.
class HasLine {
 public:
  explicit HasLine(std::string_view line) : line_(line) {}
  bool Matches(std::string_view text) const {
    return text.find(line_ + "\n") != text.npos;
  }
  void DescribeTo(std::string& out) const { out += "has the line " + line_; }
  void DescribeNegationTo(std::string& out) const {
    out += "has no line " + line_;
  }

 private:
  std::string line_;
};

// One without a negation of its own.
struct IsEmpty {
  bool Matches(std::string_view text) const { return text.empty(); }
  void DescribeTo(std::string& out) const { out += "is empty"; }
};

void Crash() {
  std::fputs("about to crash\n", stderr);
  volatile int* null = nullptr;
  *null = 1;
}

[[noreturn]] void Boom() {
  std::fputs("boom\n", stderr);
  std::abort();
}

void Throw() { throw std::runtime_error("not an exit"); }

void Hang() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A helper that tests call, each passing its own status.
void ExpectExitsWith(harness::TestContext& t, int status) {
  HARNESS_EXPECT_EXIT(t, std::exit(status), harness::ExitedWith(status), "");
}

}  // namespace

// readme-begin death
HARNESS_TEST_CASE(TestDeathPasses) {
  // Printed once: the children's standard output is thrown away.
  std::printf("before the checks\n");
  std::fflush(stdout);
  HARNESS_EXPECT_DEATH(t, std::abort(), "");
  HARNESS_EXPECT_DEATH(t, Boom(), "bo+m");
  HARNESS_EXPECT_DEATH(t, Crash(), HasLine("about to crash"));
  HARNESS_EXPECT_DEATH(t, Boom(), harness::Contains("boom"));
  HARNESS_EXPECT_EXIT(t, Crash(), harness::KilledBySignal(SIGSEGV), "crash");
  HARNESS_EXPECT_EXIT(t, std::exit(3), harness::ExitedWith(3), "");
  HARNESS_EXPECT_EXIT(t, _exit(0), harness::ExitedWith(0), IsEmpty());
  HARNESS_EXPECT_EXIT(t, std::quick_exit(4), harness::ExitedWith(4), "");
  HARNESS_EXPECT_EXIT(t, raise(SIGTERM), harness::KilledBySignal(SIGTERM), "");
  HARNESS_REQUIRE_DEATH(t, Boom(), "boom");
  HARNESS_REQUIRE_EXIT(t, std::exit(0), harness::ExitedWith(0), "");
  t.Log("every check passed");
}
// readme-end death

HARNESS_TEST_CASE(TestStatementReturns) {
  int calls = 0;
  HARNESS_EXPECT_DEATH(t, ++calls, "");
  HARNESS_EXPECT_EXIT(t, Throw(), harness::ExitedWith(1), "");
  HARNESS_EXPECT_DEATH(t, t.FailNow(), "");
  t.Log("the statement ran in this process", calls, "times");
  HARNESS_REQUIRE_DEATH(t, std::fputs("no crash\n", stderr), "");
  t.Log("not reached");
}

HARNESS_TEST_CASE(TestWrongEnd) {
  HARNESS_EXPECT_DEATH(t, std::exit(0), "");
  HARNESS_EXPECT_EXIT(t, std::exit(1), harness::ExitedWith(3), "");
  HARNESS_EXPECT_EXIT(t, Boom(), harness::KilledBySignal(SIGSEGV), "boom");
  HARNESS_EXPECT_EXIT(t, Crash(), harness::ExitedWith(0), "");
  HARNESS_REQUIRE_EXIT(t, std::exit(2), harness::ExitedWith(0), "");
  t.Log("not reached");
}

HARNESS_TEST_CASE(TestStderrDoesNotMatch) {
  HARNESS_EXPECT_DEATH(t, Crash(), "boom");
  HARNESS_EXPECT_DEATH(t, Crash(), HasLine("boom"));
  HARNESS_EXPECT_DEATH(t, Crash(), harness::StartsWith("boom"));
  HARNESS_EXPECT_EXIT(t, Boom(), harness::KilledBySignal(SIGABRT), IsEmpty());
  HARNESS_EXPECT_DEATH(t, Boom(), "(unclosed");
  HARNESS_EXPECT_DEATH(t, std::exit(0), "boom");
}

// Other threads hold locks all along: the allocator's, stdio's, a mutex of
// the test's own. A fork of this process could wait on any of them.
HARNESS_TEST_CASE(TestWithOtherThreads) {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        const std::lock_guard lock(mutex);
        std::vector<std::string> garbage(64, std::string(100, 'x'));
        std::fprintf(stderr, "%s", "");
      }
    });
  }
  for (int i = 0; i < 5; ++i) {
    HARNESS_EXPECT_DEATH(t, Boom(), "boom");
  }
  HARNESS_EXPECT_DEATH(t, (void)0, "");
  stop.store(true);
  for (std::thread& thread : threads) thread.join();
}

HARNESS_TEST_CASE(TestInSubtests) {
  // Passed on the way to each subtest's check in its child.
  HARNESS_EXPECT_DEATH(t, Boom(), "boom");
  t.Run("a/b c", [](harness::TestContext& st) {
    HARNESS_EXPECT_DEATH(st, Boom(), "boom");
  });
  t.Run("a/b c", [](harness::TestContext& st) {
    HARNESS_EXPECT_DEATH(st, std::exit(0), "boom");
  });
  t.Run("outer", [](harness::TestContext& outer) {
    outer.Run("inner", [](harness::TestContext& inner) {
      HARNESS_EXPECT_EXIT(inner, std::exit(7), harness::ExitedWith(7), "");
      HARNESS_EXPECT_EXIT(inner, std::exit(7), harness::ExitedWith(8), "");
    });
  });
}

// Two parallel tests whose children run at once, and parallel subtests.
HARNESS_TEST_CASE(TestParallelPasses) {
  t.Parallel();
  HARNESS_EXPECT_DEATH(t, Boom(), "boom");
  for (const char* name : {"one", "two"}) {
    t.Run(name, [](harness::TestContext& st) {
      st.Parallel();
      HARNESS_EXPECT_DEATH(st, Boom(), "boom");
      HARNESS_EXPECT_EXIT(st, std::exit(5), harness::ExitedWith(5), "");
    });
  }
}

HARNESS_TEST_CASE(TestParallelFails) {
  t.Parallel();
  HARNESS_EXPECT_DEATH(t, Boom(), "boom");
  HARNESS_EXPECT_DEATH(t, (void)0, "");
}

// Each pass of the loop is a check of its own in the child: the one whose
// turn it is exits with its own status.
HARNESS_TEST_CASE(TestInALoopAndAHelper) {
  for (int i = 0; i < 3; ++i) {
    HARNESS_EXPECT_EXIT(t, std::exit(10 + i), harness::ExitedWith(10 + i), "");
  }
  for (int status : {1, 2, 3}) ExpectExitsWith(t, status);
}

HARNESS_TEST_CASE(TestHangs) { HARNESS_EXPECT_DEATH(t, Hang(), ""); }
