// minima: one generic routine, Min, applied to three types.
//
// Min is written once, as a template constrained to types that compare with
// less-than, and instantiated for the signed 64-bit integer, the 64-bit real
// and Liter, a named integer type of the program's own. The program is built
// with inlining switched off, so each of the three uses below stays a real
// call of its instantiation.
//
// The entry point is compiled out when MINIMA_NO_ENTRY_POINT is defined, so
// that the unit tests can include this file and test Min and Liter exactly as
// the program declares them.
#include <concepts>
#include <cstdint>

#include "harness/print.h"

// Types whose values can be ordered with x < y.
template <typename T>
concept LessThanComparable = requires(const T& x, const T& y) {
  { x < y } -> std::convertible_to<bool>;
};

// The smaller of x and y: x when x < y holds, otherwise y. Equal arguments,
// and arguments that do not compare at all (a NaN on either side), give y.
template <LessThanComparable T>
T Min(T x, T y) {
  return x < y ? x : y;
}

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

#ifndef MINIMA_NO_ENTRY_POINT
// Prints the minimum of each of three pairs, one per line: 1, 2.71 and 1.
// Arguments and standard input are not read; a failed write is ignored and
// the status is always 0.
int main() {
  {
    const std::int64_t a = 1;
    const std::int64_t b = 2;
    harness::PrintLine(Min(a, b));
  }
  {
    const double a = 3.14;
    const double b = 2.71;
    harness::PrintLine(Min(a, b));
  }
  {
    const Liter a{1};
    const Liter b{2};
    harness::PrintLine(Min(a, b));
  }
}
#endif
