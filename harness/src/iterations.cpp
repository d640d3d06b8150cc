// Growing N towards the benchmark time.
//
// Each call's rate predicts the N that would last the benchmark time; the
// next call aims 20% beyond it, so that it reaches the goal despite noise
// and the measurement ends after it rather than needing one more call. A
// call that lasted under a millisecond gives a rate too noisy to trust that
// far, so growth from it is limited to 100 times. From a trusted rate the
// prediction is followed in one step: the last call then dominates the
// measurement, and the calls before it add little to its length.
#include "iterations.h"

#include <algorithm>

namespace harness::detail {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr nanoseconds kTrustedCall = milliseconds(1);
constexpr long double kMaxGrowthFromShortCall = 100;

}  // namespace

std::int64_t NextIterations(std::int64_t previous_n, nanoseconds elapsed,
                            nanoseconds goal) {
  // At least 1ns, so that a call too quick for the clock still gives a rate.
  const long double elapsed_ns = std::max<std::int64_t>(elapsed.count(), 1);
  const long double previous = previous_n;
  // goal * 1.2 / (elapsed / previous_n), with the factor as 6 / 5 so that
  // exact inputs give exact results; long double holds the product of the
  // largest goal and N without overflow.
  long double next = goal.count() * previous * 6 / (elapsed_ns * 5);
  if (elapsed < kTrustedCall) {
    next = std::min(next, previous * kMaxGrowthFromShortCall);
  }
  next = std::max(next, previous + 1);
  next = std::min(next, static_cast<long double>(kMaxIterations));
  return static_cast<std::int64_t>(next);
}

}  // namespace harness::detail
