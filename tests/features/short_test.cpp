// A long test that cuts itself short under -test.short.
#include "harness/harness.h"

HARNESS_TEST_CASE(TestLongUnlessShort) {
  if (harness::Short()) t.Skip("long; skipped under -test.short");
  t.Log("ran in full");
}
