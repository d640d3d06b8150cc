// Liter, the named integer type of the minima program.
#ifndef EXAMPLES_MINIMA_LITER_H_
#define EXAMPLES_MINIMA_LITER_H_

#include <cstdint>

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

#endif  // EXAMPLES_MINIMA_LITER_H_
