// minima.test: the three minima of the minima program, printed by a test.
//
// TestInt writes the lines "1", "2.71" and "1" straight to standard output
// rather than to its log, so they appear in every run that selects it, plain
// or verbose, between the harness's own lines. The suite is a package apart
// from the program: it links none of the program's routines and declares its
// own Liter, defined exactly as the program's.
#include <cstdint>

#include "harness/harness.h"

// A quantity of liters: a signed 64-bit integer under a name of its own.
// Values are made only by explicit conversion, Liter{1}, and never turn back
// into plain integers implicitly. Liters compare with each other through the
// built-in enumeration comparisons, and add, subtract, multiply, divide and
// take remainders with each other with the results, and within the limits,
// of the underlying integers. Liter has no text form of its own: it prints as
// its plain decimal value.
enum class Liter : std::int64_t {};

constexpr std::int64_t Value(Liter x) { return static_cast<std::int64_t>(x); }

constexpr Liter operator+(Liter x, Liter y) {
  return Liter{Value(x) + Value(y)};
}
constexpr Liter operator-(Liter x, Liter y) {
  return Liter{Value(x) - Value(y)};
}
constexpr Liter operator*(Liter x, Liter y) {
  return Liter{Value(x) * Value(y)};
}
constexpr Liter operator/(Liter x, Liter y) {
  return Liter{Value(x) / Value(y)};
}
constexpr Liter operator%(Liter x, Liter y) {
  return Liter{Value(x) % Value(y)};
}
constexpr Liter operator-(Liter x) { return Liter{-Value(x)}; }

constexpr Liter& operator+=(Liter& x, Liter y) { return x = x + y; }
constexpr Liter& operator-=(Liter& x, Liter y) { return x = x - y; }
constexpr Liter& operator*=(Liter& x, Liter y) { return x = x * y; }
constexpr Liter& operator/=(Liter& x, Liter y) { return x = x / y; }
constexpr Liter& operator%=(Liter& x, Liter y) { return x = x % y; }

namespace {

// Always passes; `t` is not used.
void TestInt(harness::TestContext& /*t*/) {
  harness::PrintLine(std::int64_t{1});
  harness::PrintLine(2.71);
  harness::PrintLine(Liter{1});
}

const harness::Suite kSuite{"orvane/examples/minima", {HARNESS_TEST(TestInt)}};

}  // namespace
