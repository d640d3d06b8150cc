// A suite whose one test prints a gigabyte to standard output, in lines of
// 100 bytes written through stdio, for weighing what the JSON report's
// capture costs against a text run (json_print_cost.sh).
#include <cstdio>
#include <string>

#include "harness/harness.h"

namespace {

constexpr long long kBytes = 1LL << 30;

void TestPrintsGigabyte(harness::TestContext&) {
  const std::string line = std::string(99, 'x') + "\n";
  for (long long printed = 0; printed < kBytes; printed += 100) {
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

const harness::Suite kSuite{"orvane/bench/print-heavy",
                            {HARNESS_TEST(TestPrintsGigabyte)}};

}  // namespace
