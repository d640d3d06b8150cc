// A suite whose names hold what regular expressions and the pattern rules
// give a meaning to ('+', '*', '|', '/', brackets, parentheses, white space),
// and which can print a banner while the program starts, as some libraries do.
// discovery_case.sh registers it with CTest the way harness_add_suite does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "harness/harness.h"

namespace {

// With NAMES_TEST_BANNER=1 in the environment. Flushed straight away, so
// that it reaches standard output before the harness starts, whatever
// standard output is.
const bool kBannerPrinted = [] {
  const char* banner = std::getenv("NAMES_TEST_BANNER");
  if (banner == nullptr || std::string_view(banner) != "1") return false;
  std::cout << "names_test: a banner printed while the program starts"
            << std::endl;
  return true;
}();

template <int kValue>
void TestVal(harness::TestContext& t) {
  if (kValue != 2) t.Error("value", kValue);
  t.Log("value", kValue);
}

template <typename T>
void TestPtr(harness::TestContext& t) {
  t.Log("size", sizeof(T));
}

template <std::size_t kSize>
void TestSkip(harness::TestContext& t) {
  t.Skip("skipped at size", kSize);
}

template <int kValue>
void BenchmarkSum(harness::BenchContext& b) {
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(sum += kValue);
}

// The names are the routines' text as written here.
// clang-format off
const harness::Suite kSuite{"orvane/tests/discovery",
                            {HARNESS_TEST(TestVal<1+1>),
                             HARNESS_TEST(TestVal<4/2>),
                             HARNESS_TEST(TestVal<(2|2)>),
                             HARNESS_TEST(TestPtr<const char*>),
                             HARNESS_TEST(TestSkip<sizeof(int[2])>)},
                            {HARNESS_BENCHMARK(BenchmarkSum<1+1>)}};
// clang-format on

}  // namespace
