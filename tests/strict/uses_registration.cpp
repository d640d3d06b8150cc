// Every macro of registration.h, under the strict warnings of
// strict_headers.sh.
#include <cstdint>
#include <map>

#include "harness/keep.h"
#include "harness/registration.h"

HARNESS_PACKAGE("orvane/tests/strict");

HARNESS_TEST_CASE(TestRegistered) { t.Log(t.Name()); }

// An empty body leaves the context parameter unused, which must not draw a warning either.
HARNESS_TEST_CASE(TestRegisteredUnused) {}

HARNESS_TEST_CASE(TestDisplayed, "Users can use default value") {
  t.Log(t.Name());
}

HARNESS_TEST_CASE(TestLabelled, harness::Labels{"slow", "network"}) {}

HARNESS_TEST_CASE(TestDisplayedAndLabelled, "Sentence", harness::Labels{"a"}) {}

// The preprocessor splits std::map<int, long> at its comma, since angle brackets do not protect
// it, so the macro has to take its types as a variable list. The body is compiled with T as int
// and as the map.
HARNESS_TYPED_TEST_CASE(TestTyped, T, int, std::map<int, long>) {
  const T value{};
  t.Log(sizeof(value));
}

HARNESS_TYPED_TEST_CASE(TestTypedUnused, T, char) {}

HARNESS_BENCHMARK_CASE(BenchmarkRegistered) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}

HARNESS_BENCHMARK_CASE(BenchmarkRegisteredUnused) {}

HARNESS_BENCHMARK_CASE(BenchmarkLabelled, harness::Labels{"memory"}) {}
