// A dozen tests for Bazel to split between shards, and two that fail on
// purpose, a failure with a log and a crash, run only when selected by name.
#include <cstdio>

#include "harness/harness.h"

namespace {

// Defines small routines with different outcomes and lists them in one suite. Among those meant
// for ordinary runs, one logs, one writes to standard output through stdio, one skips itself and
// the others have empty bodies, so they pass. The routines share no state, so they can be split
// between processes in any way.
void TestAlpha(harness::TestContext& t) { t.Log("alpha ran"); }
void TestBravo(harness::TestContext&) { std::printf("bravo printed\n"); }
void TestCharlie(harness::TestContext&) {}
void TestDelta(harness::TestContext&) {}
void TestEcho(harness::TestContext&) {}
void TestFoxtrot(harness::TestContext&) {}
void TestGolf(harness::TestContext&) {}
void TestHotel(harness::TestContext&) {}
void TestIndia(harness::TestContext&) {}
void TestJuliett(harness::TestContext&) {}
void TestKilo(harness::TestContext&) {}
void TestLima(harness::TestContext& t) { t.Skip("skipped on purpose"); }

void TestFails(harness::TestContext& t) {
  t.Log("the log of a failing test");
  t.Error("want", 1, "got", 2);
}

void TestCrashes(harness::TestContext& t) {
  t.Log("about to crash");
  // The pointee is volatile so that the compiler keeps the store through the null pointer; a plain
  // store could be dropped, and the test might then pass.
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

// A routine joins the suite only by its entry here. The two that fail are listed like the others,
// so leaving them out is up to the run's selection.
const harness::Suite kSuite{"orvane/tests/bazel",
                            {
                                HARNESS_TEST(TestAlpha),
                                HARNESS_TEST(TestBravo),
                                HARNESS_TEST(TestCharlie),
                                HARNESS_TEST(TestDelta),
                                HARNESS_TEST(TestEcho),
                                HARNESS_TEST(TestFoxtrot),
                                HARNESS_TEST(TestGolf),
                                HARNESS_TEST(TestHotel),
                                HARNESS_TEST(TestIndia),
                                HARNESS_TEST(TestJuliett),
                                HARNESS_TEST(TestKilo),
                                HARNESS_TEST(TestLima),
                                HARNESS_TEST(TestFails),
                                HARNESS_TEST(TestCrashes),
                            }};

}  // namespace
