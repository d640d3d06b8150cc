/*
 * Checks which values the tolerances accept and how they are worded. Tables of cases cover
 * absolute, relative and step-count tolerances in double, including signed zeros, NaN and
 * infinities. Separate expectations cover float, long double and mixed types, where the type the
 * comparison is made in decides the result.
 */
#include "harness/approx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace harness {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 0.1 + 0.2 lies one representable step, about 5.6e-17, above 0.3. That is why 1e-12 and 1 ULP
// accept it while 1e-17 and 0 ULPs do not.
TEST(Approx, Doubles) {
  struct Case {
    double value;
    Approx<double> approx;
    bool holds;
  };
  const Case cases[] = {
      {0.1 + 0.2, Near(0.3, 1e-12), true},
      {0.1 + 0.2, Near(0.3, 1e-17), false},
      {0.29, Near(0.3, -0.02),
       true},  // a negative tolerance counts as its size
      {0.31, Near(0.3, 0.01), false},  // 0.31 - 0.3 is a little over 0.01
      {1e9 + 1, WithinRel(1e9, 1e-9), true},
      {1e9 + 2, WithinRel(1e9, 1e-9), false},
      {0.1 + 0.2, WithinUlps(0.3, 1), true},
      {0.1 + 0.2, WithinUlps(0.3, 0), false},
      {0.0, WithinUlps(-0.0, 0), true},
      {std::nextafter(0.0, 1.0), WithinUlps(-std::nextafter(0.0, 1.0), 2),
       true},
      {std::nextafter(0.0, 1.0), WithinUlps(-std::nextafter(0.0, 1.0), 1),
       false},
      {kNan, Near(kNan, kInf), false},
      {1.0, Near(kNan, kInf), false},
      {kInf, Near(kInf, 0.0), true},
      {-kInf, Near(kInf, kInf), false},
      {1e308, Near(kInf, kInf), false},
      {kInf, WithinUlps(std::numeric_limits<double>::max(), 1), false},
  };
  for (const Case& c : cases) {
    // Each case goes through Matches and through both operators, with the approximation once on
    // the right and once on the left, so all three have to agree.
    EXPECT_EQ(c.approx.Matches(c.value), c.holds) << c.value;
    EXPECT_EQ(c.value == c.approx, c.holds) << c.value;
    EXPECT_EQ(c.approx != c.value, !c.holds) << c.value;
  }
}

TEST(Approx, FloatsAndLongDoublesCompareInTheirOwnType) {
  EXPECT_TRUE(0.1f + 0.2f == WithinUlps(0.3f, 1));
  // 1/3 in double is not 1/3 in float: converted, it rounds to the float.
  EXPECT_TRUE(1.0 / 3 == WithinUlps(1.0f / 3, 0));
  // Where long double is neither 4 nor 8 bytes wide, this and the next two comparisons take the
  // value-by-value loop instead of the bit-pattern distance.
  EXPECT_TRUE(1.0L / 3 == WithinUlps(1.0L / 3, 0));
  // About 685 long-double units apart.
  EXPECT_FALSE(1.0L / 3 == WithinUlps(static_cast<long double>(1.0 / 3), 600));
  EXPECT_TRUE(1.0L / 3 == WithinUlps(static_cast<long double>(1.0 / 3), 700));
  EXPECT_TRUE(3 == Near(3, 0));  // an integer target is a double
}

TEST(Approx, Describes) {
  struct Case {
    Approx<double> approx;
    const char* text;
    const char* description;
  };
  const Case cases[] = {
      {Near(0.3, 1e-12), "0.3 ± 1e-12", "is within 1e-12 of 0.3"},
      {WithinRel(2.0, 1e-9), "2 ± 1e-09 relative",
       "is within a relative 1e-09 of 2"},
      {WithinUlps(0.5, 1), "0.5 ± 1 ULP", "is within 1 ULP of 0.5"},
      {WithinUlps(0.5, 4), "0.5 ± 4 ULPs", "is within 4 ULPs of 0.5"},
  };
  for (const Case& c : cases) {
    std::string text;
    c.approx.AppendTo(text);
    EXPECT_EQ(text, c.text);
    std::string description;
    c.approx.DescribeTo(description);
    EXPECT_EQ(description, c.description);
    std::string negation;
    c.approx.DescribeNegationTo(negation);
    // The negation is expected to differ from the description only in its opening "is not".
    EXPECT_EQ(negation, "is not" + description.substr(2));
  }
}

}  // namespace
}  // namespace harness
