/*
 * Decides whether a floating-point value is close enough to a target and words the allowed
 * distance for messages. The ApproxHolds overloads for the three floating-point types share one
 * template, Holds, which settles NaN and infinity first and then measures the absolute distance,
 * the relative distance or the number of representable steps. The Approx members read only the
 * stored kind, target and tolerance or step count, so their text does not depend on the value
 * checked.
 */
#include "harness/approx.h"

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "harness/print.h"

namespace harness {
namespace detail {
namespace {

constexpr std::uint64_t kMostSteps = 1 << 20;

// The number of representable values from `a` to `b`, +0 and -0 being one.
// Ordering the bit patterns as sign and magnitude makes them consecutive
// integers.
template <typename F>
std::uint64_t UlpsApart(F a, F b) {
  using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  // Both zeros map to kSign, positive values count up from there and negative ones down. The
  // smallest positive and smallest negative values become kSign + 1 and kSign - 1, two steps
  // apart.
  const auto key = [](F f) {
    Bits bits;
    std::memcpy(&bits, &f, sizeof bits);
    constexpr Bits kSign = Bits{1} << (sizeof(Bits) * 8 - 1);
    return (bits & kSign) != 0 ? kSign - (bits & ~kSign) : kSign + bits;
  };
  const Bits ka = key(a);
  const Bits kb = key(b);
  // Bits is unsigned, so the smaller key is subtracted from the larger to keep the difference from
  // wrapping.
  return ka > kb ? ka - kb : kb - ka;
}

template <typename F>
bool Holds(ApproxKind kind, F value, F target, F tolerance,
           std::uint64_t ulps) {
  if (std::isnan(value) || std::isnan(target)) return false;
  // An infinity matches only itself. Left to the switch, an infinite tolerance would accept 1e308
  // for an infinite target, and inf - inf would give NaN and reject equal infinities.
  if (std::isinf(value) || std::isinf(target)) return value == target;
  switch (kind) {
    case ApproxKind::kAbsolute:
      return std::fabs(value - target) <= std::fabs(tolerance);
    case ApproxKind::kRelative:
      // Scaling by the larger magnitude makes the result the same with value and target swapped.
      return std::fabs(value - target) <=
             std::fabs(tolerance) *
                 std::fmax(std::fabs(value), std::fabs(target));
    case ApproxKind::kUlps:
      break;
  }
  if constexpr (sizeof(F) == sizeof(std::uint32_t) ||
                sizeof(F) == sizeof(std::uint64_t)) {
    return UlpsApart(value, target) <= ulps;
  } else {
    // Formats without an integer of their size step value by value; past a
    // million steps, the spacing at the target counts for all of them.
    if (ulps > kMostSteps) {
      // The step is taken towards the value. If both are equal it is zero, and 0 <= 0 still holds.
      const F spacing = std::nextafter(target, value) - target;
      return std::fabs(value - target) <=
             std::fabs(spacing) * static_cast<F>(ulps);
    }
    F step = target;
    for (std::uint64_t i = 0; i < ulps && step != value; ++i) {
      step = std::nextafter(step, value);
    }
    return step == value;
  }
}

}  // namespace

bool ApproxHolds(ApproxKind kind, float value, float target, float tolerance,
                 std::uint64_t ulps) noexcept {
  return Holds(kind, value, target, tolerance, ulps);
}
bool ApproxHolds(ApproxKind kind, double value, double target, double tolerance,
                 std::uint64_t ulps) noexcept {
  return Holds(kind, value, target, tolerance, ulps);
}
bool ApproxHolds(ApproxKind kind, long double value, long double target,
                 long double tolerance, std::uint64_t ulps) noexcept {
  return Holds(kind, value, target, tolerance, ulps);
}

}  // namespace detail

template <std::floating_point F>
void Approx<F>::AppendTo(std::string& out) const {
  AppendValue(out, target_);
  out.append(" ± ");
  if (kind_ == detail::ApproxKind::kUlps) {
    AppendValue(out, ulps_);
    out.append(ulps_ == 1 ? " ULP" : " ULPs");
    return;
  }
  // The sign is dropped as in Holds, so the text shows the tolerance that is applied.
  AppendValue(out, tolerance_ < 0 ? -tolerance_ : tolerance_);
  if (kind_ == detail::ApproxKind::kRelative) out.append(" relative");
}

template <std::floating_point F>
void Approx<F>::DescribeTo(std::string& out) const {
  out.append("is ");
  out.append(kind_ == detail::ApproxKind::kRelative ? "within a relative "
                                                    : "within ");
  if (kind_ == detail::ApproxKind::kUlps) {
    AppendValue(out, ulps_);
    out.append(ulps_ == 1 ? " ULP" : " ULPs");
  } else {
    AppendValue(out, tolerance_ < 0 ? -tolerance_ : tolerance_);
  }
  out.append(" of ");
  AppendValue(out, target_);
}

template <std::floating_point F>
void Approx<F>::DescribeNegationTo(std::string& out) const {
  // DescribeTo starts with "is", which substr(2) removes while keeping the space: "is within 1 ULP
  // of 0.5" becomes "is not within 1 ULP of 0.5".
  std::string positive;
  DescribeTo(positive);
  out.append("is not").append(positive.substr(2));
}

template class Approx<float>;
template class Approx<double>;
template class Approx<long double>;

}  // namespace harness
