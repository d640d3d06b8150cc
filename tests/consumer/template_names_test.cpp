// Tests named after template instances, whose names hold characters that
// regular expressions and the pattern rules give a meaning to.
#include "harness/harness.h"

namespace {

template <int kValue>
void TestVal(harness::TestContext& t) {
  if (kValue != 2) t.Error("value", kValue);
  t.Log("value", kValue);
}

template <typename T>
void TestPtr(harness::TestContext& t) {
  t.Log("size", sizeof(T));
}

// The names are the routines' text as written here.
// clang-format off
const harness::Suite kSuite{"example.org/template-names",
                            {HARNESS_TEST(TestVal<1+1>),
                             HARNESS_TEST(TestPtr<const char*>)}};
// clang-format on

}  // namespace
