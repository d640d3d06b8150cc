// Failure scopes and helper locations of scope.h, under the strict warnings
// of strict_headers.sh.
#include <string>

#include "harness/check.h"
#include "harness/scope.h"
#include "harness/test_context.h"

namespace {

void ExpectPositive(harness::TestContext& t, int n,
                    harness::Location caller = harness::Location::Here()) {
  auto scope = harness::CalledFrom(t, caller);
  HARNESS_EXPECT(t, n > 0);
}

}  // namespace

void UsesScope(harness::TestContext& t) {
  const std::string input = "1+2";
  for (int row = 1; row <= 2; ++row) {
    auto scope = harness::Scope(t, "row", row, "input", input);
    ExpectPositive(t, row);
  }
}
