// A suite of the harness's own whose routines test what a suite author
// relies on: ending a routine at once even when its code catches everything,
// a benchmark measured at every processor count and repetition whatever an
// earlier one did, and enumerations logged as numbers.
#include <atomic>
#include <cstdint>

#include "harness/harness.h"

namespace {

void TestFatalCaught(harness::TestContext& t) {
  try {
    t.Fatal("stopping here");
  } catch (...) {
  }
  t.Log("went on after Fatal");
}

void TestSkipNowCaught(harness::TestContext& t) {
  try {
    t.SkipNow();
  } catch (...) {
  }
  t.Log("went on after SkipNow");
}

// Catching to clean up and rethrowing is how a catch (...) should treat it.
void TestFailNowRethrown(harness::TestContext& t) {
  try {
    t.FailNow();
  } catch (...) {
    t.Log("cleaning up");
    throw;
  }
}

// The first end is swallowed; the second reaches the harness.
void TestFatalCaughtThenFatal(harness::TestContext& t) {
  try {
    t.FailNow();
  } catch (...) {
  }
  t.Fatal("second try");
}

void TestPasses(harness::TestContext& t) { t.Log("passed"); }

enum Small : unsigned char { kBig = 200 };
enum class Letter : char { kA = 'A' };

void TestLogsEnums(harness::TestContext& t) {
  t.Log("small", kBig, "letter", Letter::kA);
}

void BenchmarkSkipNowCaught(harness::BenchContext& b) {
  try {
    b.SkipNow();
  } catch (...) {
  }
}

void BenchmarkSkipsAtOneProc(harness::BenchContext& b) {
  if (harness::Procs() == 1) b.Skip("not measured on one processor");
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}

void BenchmarkFailsAtTwoProcs(harness::BenchContext& b) {
  if (harness::Procs() == 2) b.Fatal("fails on two processors");
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}

// Skips the first measurement of the run (its probe is the first call) and
// is measured in the others.
std::atomic<int> calls_of_first_skips{0};
void BenchmarkFirstMeasurementSkips(harness::BenchContext& b) {
  if (calls_of_first_skips.fetch_add(1) == 0) b.Skip("first measurement");
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}

const harness::Suite kSuite{
    "orvane/tests/promises",
    {HARNESS_TEST(TestFatalCaught), HARNESS_TEST(TestSkipNowCaught),
     HARNESS_TEST(TestFailNowRethrown), HARNESS_TEST(TestFatalCaughtThenFatal),
     HARNESS_TEST(TestPasses), HARNESS_TEST(TestLogsEnums)},
    {HARNESS_BENCHMARK(BenchmarkSkipNowCaught),
     HARNESS_BENCHMARK(BenchmarkSkipsAtOneProc),
     HARNESS_BENCHMARK(BenchmarkFailsAtTwoProcs),
     HARNESS_BENCHMARK(BenchmarkFirstMeasurementSkips)}};

}  // namespace
