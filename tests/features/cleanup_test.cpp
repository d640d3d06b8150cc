// Clean-ups: the last registered runs first, after the test and its
// subtests, however the test ended; one that fails or throws fails the test
// and the others still run.
#include <stdexcept>

#include "harness/harness.h"

HARNESS_TEST_CASE(TestCleanupOrder) {
  t.Cleanup([&t] { t.Log("clean-up 1, registered first, runs last"); });
  t.Cleanup([&t] {
    t.Log("clean-up 2");
    t.Cleanup([&t] { t.Log("clean-up 3, registered by clean-up 2"); });
  });
  t.Log("body ends");
}

HARNESS_TEST_CASE(TestCleanupAfterFatal) {
  t.Cleanup([&t] { t.Log("clean-up after Fatal"); });
  t.Fatal("ending early");
}

HARNESS_TEST_CASE(TestCleanupAfterSkip) {
  t.Cleanup([&t] { t.Log("clean-up after Skip"); });
  t.Skip("skipping");
}

HARNESS_TEST_CASE(TestCleanupAfterThrow) {
  t.Cleanup([&t] { t.Log("clean-up after an exception"); });
  throw std::runtime_error("body threw");
}

HARNESS_TEST_CASE(TestCleanupFails) {
  t.Cleanup([&t] { t.Log("still runs"); });
  t.Cleanup([] { throw std::logic_error("clean-up threw"); });
  t.Cleanup([&t] { t.Fatal("clean-up ends itself"); });
  t.Cleanup([&t] { t.Error("clean-up failed"); });
  t.Log("the body passed");
}
