// Setenv: set for the rest of the test, restored afterwards to the earlier
// value or to absence.
#include <cstdlib>
#include <string>

#include "harness/harness.h"

namespace {

std::string Get(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "(unset)" : value;
}

}  // namespace

HARNESS_TEST_CASE(TestSetenv) {
  // As if the environment had held it from the start.
  setenv("ORVANE_FEATURE_SET", "from the environment", 1);
  unsetenv("ORVANE_FEATURE_UNSET");
  t.Setenv("ORVANE_FEATURE_SET", "first");
  t.Setenv("ORVANE_FEATURE_SET", "second");
  t.Setenv("ORVANE_FEATURE_UNSET", "set by the test");
  HARNESS_EXPECT(t, Get("ORVANE_FEATURE_SET") == "second");
  HARNESS_EXPECT(t, Get("ORVANE_FEATURE_UNSET") == "set by the test");
}

HARNESS_TEST_CASE(TestSetenvRestored) {
  HARNESS_EXPECT(t, Get("ORVANE_FEATURE_SET") == "from the environment");
  HARNESS_EXPECT(t, Get("ORVANE_FEATURE_UNSET") == "(unset)");
}

HARNESS_TEST_CASE(TestSetenvBadName) { t.Setenv("A=B", "value"); }
