// Two display names that differ only in their white space: the executable
// must refuse to start.
#include "harness/harness.h"

HARNESS_TEST_CASE(TestFirst, "Users can use default value") {}

HARNESS_TEST_CASE(TestSecond, "Users can use\tdefault value") {}
