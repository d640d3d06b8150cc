// Approximate comparisons of floating-point values.
//
//   HARNESS_EXPECT(t, 0.1 + 0.2 == harness::Near(0.3, 1e-12));
//   HARNESS_EXPECT(t, area == harness::WithinRel(expected, 1e-9));
//   HARNESS_EXPECT(t, std::sqrt(2.0f) == harness::WithinUlps(1.4142135f, 4));
//   HARNESS_EXPECT_THAT(t, ratio, harness::Near(0.5, 0.01));  // a matcher too
//
// Near holds when |value - target| <= tolerance; WithinRel when
// |value - target| <= relative * max(|value|, |target|); WithinUlps when at
// most `ulps` representable values of the target's type lie between the two
// (0 means equal, and +0 and -0 are 0 apart). Each compares in the target's
// type, float, double or long double (an integer target is taken as double),
// after converting the value to it. NaN is near nothing, not even NaN; an
// infinity is near only the same infinity, whatever the tolerance. A failed
// check shows the value, the target with its tolerance, and the difference:
//
//   HARNESS_EXPECT(x == harness::Near(0.3, 1e-12)): 0.31 == 0.3 ± 1e-12
//       (off by 0.010000000000000009)
//
// The comparison is == (and != for its negation), in either order.
#ifndef HARNESS_APPROX_H_
#define HARNESS_APPROX_H_

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

namespace harness {

namespace detail {

enum class ApproxKind : unsigned char { kAbsolute, kRelative, kUlps };

// The tests, out of line, once per floating-point type.
bool ApproxHolds(ApproxKind kind, float value, float target, float tolerance,
                 std::uint64_t ulps) noexcept;
bool ApproxHolds(ApproxKind kind, double value, double target, double tolerance,
                 std::uint64_t ulps) noexcept;
bool ApproxHolds(ApproxKind kind, long double value, long double target,
                 long double tolerance, std::uint64_t ulps) noexcept;

template <typename T>
using ApproxType = std::conditional_t<std::is_floating_point_v<T>, T, double>;

}  // namespace detail

// A target and a tolerance, made by Near, WithinRel and WithinUlps.
template <std::floating_point F>
class Approx {
 public:
  constexpr Approx(detail::ApproxKind kind, F target, F tolerance,
                   std::uint64_t ulps) noexcept
      : kind_(kind), target_(target), tolerance_(tolerance), ulps_(ulps) {}

  template <typename T>
  requires std::is_arithmetic_v<T>
  bool Matches(const T& value) const noexcept {
    return detail::ApproxHolds(kind_, static_cast<F>(value), target_,
                               tolerance_, ulps_);
  }

  template <typename T>
  requires std::is_arithmetic_v<T>
  friend bool operator==(const Approx& approx, const T& value) noexcept {
    return approx.Matches(value);
  }

  detail::ApproxKind Kind() const noexcept { return kind_; }
  F Target() const noexcept { return target_; }
  F Tolerance() const noexcept { return tolerance_; }
  std::uint64_t Ulps() const noexcept { return ulps_; }

  // "0.3 ± 1e-12", "0.3 ± 1e-09 relative", "0.3 ± 4 ULPs".
  void AppendTo(std::string& out) const;
  // "is within 1e-12 of 0.3", and its negation "is not within ...".
  void DescribeTo(std::string& out) const;
  void DescribeNegationTo(std::string& out) const;

 private:
  detail::ApproxKind kind_;
  F target_;
  F tolerance_;
  std::uint64_t ulps_;
};

// Near `target`, within `tolerance` either way (a tolerance below 0 is
// taken as its absolute value).
template <typename T, typename U>
requires std::is_arithmetic_v<T> && std::is_arithmetic_v<U>
constexpr Approx<detail::ApproxType<T>> Near(T target, U tolerance) noexcept {
  using F = detail::ApproxType<T>;
  return {detail::ApproxKind::kAbsolute, static_cast<F>(target),
          static_cast<F>(tolerance), 0};
}

// Within `relative` times the larger magnitude of the two.
template <typename T, typename U>
requires std::is_arithmetic_v<T> && std::is_arithmetic_v<U>
constexpr Approx<detail::ApproxType<T>> WithinRel(T target,
                                                  U relative) noexcept {
  using F = detail::ApproxType<T>;
  return {detail::ApproxKind::kRelative, static_cast<F>(target),
          static_cast<F>(relative), 0};
}

// At most `ulps` units in the last place of the target's type apart.
template <typename T>
requires std::is_arithmetic_v<T>
constexpr Approx<detail::ApproxType<T>> WithinUlps(
    T target, std::uint64_t ulps) noexcept {
  using F = detail::ApproxType<T>;
  return {detail::ApproxKind::kUlps, static_cast<F>(target), F{0}, ulps};
}

extern template class Approx<float>;
extern template class Approx<double>;
extern template class Approx<long double>;

}  // namespace harness

#endif  // HARNESS_APPROX_H_
