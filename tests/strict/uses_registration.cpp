// Every macro of registration.h, under the strict warnings of
// strict_headers.sh.
#include <cstdint>

#include "harness/keep.h"
#include "harness/registration.h"

HARNESS_PACKAGE("orvane/tests/strict");

HARNESS_TEST_CASE(TestRegistered) { t.Log(t.Name()); }

HARNESS_TEST_CASE(TestRegisteredUnused) {}

HARNESS_BENCHMARK_CASE(BenchmarkRegistered) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}

HARNESS_BENCHMARK_CASE(BenchmarkRegisteredUnused) {}
