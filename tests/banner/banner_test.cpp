// A suite linked with code that prints a banner while the program starts, as
// some libraries do when they load: through stdio, without flushing it, so
// that it is still in stdio's buffer when standard output is a pipe or a
// file.
#include <cstdio>

#include "harness/harness.h"

namespace {

const int kBannerPrinted =
    std::printf("banner_test: a banner printed while the program starts\n");

void TestPasses(harness::TestContext& t) {
  std::printf("printed by the test\n");
  t.Log("passed");
}

const harness::Suite kSuite{"orvane/tests/banner", {HARNESS_TEST(TestPasses)}};

}  // namespace
