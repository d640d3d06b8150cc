// Every part of suite.h, under the strict warnings of strict_headers.sh.
#include <cstdint>

#include "harness/keep.h"
#include "harness/suite.h"

namespace {

void TestListed(harness::TestContext& t) { t.Log(t.Name()); }

void BenchmarkListed(harness::BenchContext& b) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}

// These two constants check that a plain function's address converts to the harness's function
// types. UsesSuite casts them to void so that they count as used.
const harness::TestFunction kTest = &TestListed;
const harness::BenchmarkFunction kBenchmark = &BenchmarkListed;

}  // namespace

// One function is listed four times, to cover a name alone, a display name, labels, and both
// together.
const harness::Suite kSuite{
    "orvane/tests/strict",
    {HARNESS_TEST(TestListed), HARNESS_TEST(TestListed, "Listed again"),
     HARNESS_TEST(TestListed, harness::Labels{"a"}),
     HARNESS_TEST(TestListed, "Listed thrice", harness::Labels{"a", "b"})},
    {HARNESS_BENCHMARK(BenchmarkListed),
     HARNESS_BENCHMARK(BenchmarkListed, harness::Labels{"c"})}};

std::size_t UsesSuite(int argc, char** argv) {
  static_cast<void>(kTest);
  static_cast<void>(kBenchmark);
  // Main returns an int, so it is cast before joining the unsigned sum, which would otherwise
  // convert its sign silently.
  return kSuite.Tests().size() + kSuite.Benchmarks().size() +
         kSuite.PackagePath().size() +
         static_cast<std::size_t>(harness::Main(argc, argv));
}
