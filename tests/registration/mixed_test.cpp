// An executable that declares both an explicit Suite list and a macro entry:
// it must refuse to start.
#include "harness/harness.h"

namespace {

void TestListed(harness::TestContext&) {}

const harness::Suite kSuite{"orvane/tests/mixed", {HARNESS_TEST(TestListed)}};

}  // namespace

HARNESS_TEST_CASE(TestDeclared) {}
