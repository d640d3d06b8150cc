// The middle file by name.
#include "harness/harness.h"

HARNESS_TEST_CASE(TestBeta) { t.Log("beta"); }
