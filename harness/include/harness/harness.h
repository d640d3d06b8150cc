// The unit-test and micro-benchmark harness, in one include.
//
// Tests are routines `void TestX(harness::TestContext& t)`, benchmarks are
// `void BenchmarkX(harness::BenchContext& b)`. A suite declares each where it
// is written with HARNESS_TEST_CASE and HARNESS_BENCHMARK_CASE
// (registration.h), or lists them all in one harness::Suite (suite.h), and
// links harness::main. The executable then understands the -test.* flags;
// run it with -help for the list. HARNESS_MAIN (main.h) wraps the run in a
// program-wide set-up and tear-down.
#ifndef HARNESS_HARNESS_H_
#define HARNESS_HARNESS_H_

#include "harness/approx.h"
#include "harness/bench_context.h"
#include "harness/check.h"
#include "harness/context.h"
#include "harness/death.h"
#include "harness/keep.h"
#include "harness/main.h"
#include "harness/matchers.h"
#include "harness/parallel.h"
#include "harness/print.h"
#include "harness/registration.h"
#include "harness/scope.h"
#include "harness/suite.h"
#include "harness/test_context.h"
#include "harness/text.h"
#include "harness/view.h"

#endif  // HARNESS_HARNESS_H_
