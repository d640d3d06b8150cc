// Min, the smaller of two values of any type that orders with less-than.
#ifndef EXAMPLES_MINIMA_MIN_H_
#define EXAMPLES_MINIMA_MIN_H_

#include <concepts>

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

#endif  // EXAMPLES_MINIMA_MIN_H_
