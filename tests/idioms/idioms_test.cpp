// A suite in the forms that suites ported from other frameworks use:
// display names written as sentences, typed tests and labels. It gives no
// package path, so it takes its executable's name. Each declaration takes
// one line, which the listing gives whatever the compiler.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "harness/harness.h"

// readme-begin idioms
HARNESS_TEST_CASE(TestDefaultValue, "Users can use default value") {
  t.Log("running as", t.Name());
}

HARNESS_TYPED_TEST_CASE(TestRoundTrip, T, int, std::map<int, int>) {
  const T value{};
  const T copy = value;
  HARNESS_EXPECT(t, copy == value);
  t.Log(t.Name());
}
// readme-end idioms

HARNESS_TEST_CASE(TestEmpty, "An empty name fails", harness::Labels{"slow"}) {
  t.Error("accepted \"\"");
}

HARNESS_TYPED_TEST_CASE(TestFitsInAByte, T, std::int8_t, std::int64_t) {
  if (sizeof(T) != 1) t.Error("sizeof is", sizeof(T));
}

HARNESS_TEST_CASE(TestNetwork, harness::Labels{"slow", "network"}) {}

HARNESS_BENCHMARK_CASE(BenchmarkCopy, harness::Labels{"memory"}) {
  const std::vector<int> values(16, 1);
  for (std::int64_t i = 0; i < b.N; ++i)
    harness::Keep(std::vector<int>(values));
}
