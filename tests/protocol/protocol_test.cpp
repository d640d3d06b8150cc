// A suite for the test-runner protocol and the JUnit report: tests that
// pass, fail, skip, print and log what XML must escape, and, selected only
// by name, tests that crash, hang and exit.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "harness/harness.h"

namespace {

void TestPasses(harness::TestContext&) {}

void TestLogs(harness::TestContext& t) {
  t.Log("first entry");
  t.Log("two\nlines");
}

void TestFails(harness::TestContext& t) {
  t.Log("before the failure");
  t.Error("want", 2, "got", 3);
}

void TestSkips(harness::TestContext& t) { t.Skip("not on this machine"); }

void TestPrints(harness::TestContext&) { std::printf("printed by the test\n"); }

// Markup, quotes, the end of a CDATA section, a control character, a
// character outside ASCII and a byte that is not UTF-8.
void TestEscapes(harness::TestContext& t) {
  std::printf("out: <a href=\"x\">&amp;</a> ]]> \x01 caf\xc3\xa9 \xff\n");
  t.Error("<tag attr='v'> & \"quoted\" ]]> \x1b[31m caf\xc3\xa9 \xff");
}

void TestFailsFatally(harness::TestContext& t) {
  t.Fatal("cannot go on");
  t.Log("never logged");
}

// What a CI annotation must escape: a percent sign, CR and LF, and in its
// title (this test's name is plain) and file nothing more.
void TestFailsOnTwoLines(harness::TestContext& t) {
  t.Error("100% of\r\nlines: a, b");
}

void TestCrashes(harness::TestContext& t) {
  t.Log("about to crash");
  std::printf("printed before the crash\n");
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void TestHangs(harness::TestContext& t) {
  t.Log("about to hang");
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

void TestExits(harness::TestContext& t) {
  t.Log("about to exit");
  std::exit(0);
}

void BenchmarkSum(harness::BenchContext& b) {
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(sum += i);
}

void BenchmarkSkips(harness::BenchContext& b) { b.Skip("nothing to measure"); }

const harness::Suite kSuite{"orvane/tests/protocol",
                            {
                                HARNESS_TEST(TestPasses),
                                HARNESS_TEST(TestLogs),
                                HARNESS_TEST(TestFails),
                                HARNESS_TEST(TestSkips),
                                HARNESS_TEST(TestPrints),
                                HARNESS_TEST(TestEscapes),
                                HARNESS_TEST(TestFailsFatally),
        HARNESS_TEST(TestFailsOnTwoLines),
                                HARNESS_TEST(TestCrashes),
                                HARNESS_TEST(TestHangs),
                                HARNESS_TEST(TestExits),
                            },
                            {
                                HARNESS_BENCHMARK(BenchmarkSum),
                                HARNESS_BENCHMARK(BenchmarkSkips),
                            }};

}  // namespace
