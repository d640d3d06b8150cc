// The approximate comparisons of approx.h in each form and type, under the
// strict warnings of strict_headers.sh.
#include "harness/approx.h"
#include "harness/check.h"
#include "harness/test_context.h"

void UsesApprox(harness::TestContext& t) {
  const float f = 0.5f;
  const double d = 0.1 + 0.2;
  const long double l = 1.0L / 3;
  const int i = 3;
  // The sum 0.1 + 0.2 in double is about 5.6e-17 above 0.3, so an exact comparison would fail
  // while a margin of 1e-12 holds.
  HARNESS_EXPECT(t, d == harness::Near(0.3, 1e-12));
  HARNESS_EXPECT(t, harness::Near(0.3, 1e-12) == d);
  HARNESS_EXPECT(t, d != harness::Near(0.4, 1e-12));
  HARNESS_EXPECT(t, f == harness::WithinRel(0.5f, 1e-6f));
  HARNESS_EXPECT(t, f == harness::WithinUlps(0.5f, 1));
  // Zero steps apart means equal; it holds because both sides come from the same long double
  // division.
  HARNESS_EXPECT(t, l == harness::WithinUlps(1.0L / 3, 0));
  HARNESS_EXPECT(t, i == harness::Near(3, 0));
  HARNESS_EXPECT(t, d == harness::Near(0.3, 1e-12), "for", d);
  HARNESS_EXPECT_THAT(t, d, harness::WithinRel(0.3, 1e-9));
  HARNESS_REQUIRE(t, f == harness::Near(0.5, 0.0));
}
