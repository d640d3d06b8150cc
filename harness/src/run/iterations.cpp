// Growing N towards the benchmark time.
//
// The aim is a measurement whose last call dominates it: one call lasting
// just over the benchmark time, and calls before it that add little. A
// call's rate predicts the N for the next one, but a rate measured on little
// work need not hold for much more: a benchmark whose data grows with N
// moves from the caches to memory, and from reused to freshly mapped pages,
// and its time per iteration changes with them. A prediction that falls
// short costs a whole extra call of nearly the benchmark time.
//
// So a call is trusted to predict the last one only once it lasted a
// twentieth of the benchmark time. Shorter calls are followed by a scouting
// call aimed at a tenth of it, which adds about 10% to the measurement and
// measures the rate on enough work to be followed in one step; the last call
// then aims 20% beyond the predicted N, so that it reaches the goal despite
// noise. No scouting is needed when the prediction already reaches the
// largest N, since a call with it ends the measurement whatever it lasts. A
// call that lasted under a millisecond gives a rate too noisy to trust even
// that far, so growth from it is limited to 100 times.
//
// On a loaded machine the 20% is not enough: a call's rate by the wall
// clock holds the share of the processor the thread got, and that share
// moves from one call to the next. Under one busy loop per processor a
// scouting call got from a quarter to all of it, and a last call predicted
// from a half share that then ran alone fell short. The scheduler counts
// the time a thread was ready to run but kept waiting (its run delay), so
// the last call aims further by wall / (wall - run delay): far enough to
// reach the goal even with a processor to itself. The time a routine chose
// to wait (sleeping, on I/O) is no run delay, so a benchmark that waits by
// design is not stretched. The margin stops at 3. Below a third of a share
// the scouting call, aimed at a tenth of the goal at the share of the call
// before it, may already last a quarter of a last call that runs alone, so
// aiming further would not keep the measurement within 1.3 times its last
// call and would lengthen every last call on such a machine. Where the run
// delay cannot be read, a call that was switched out against its will aims
// further by its time on the timer over its CPU time, up to half again: that
// ratio counts a routine's chosen waits as waiting for the processor, so it is
// trusted less.
//
// The wall clock bounds a measurement as well: a benchmark that stops its
// timer for most of each iteration measures little time per call, so N
// would grow to the largest count and the calls would last far longer than
// the goal. N is therefore also kept to what the previous call's wall-clock
// rate predicts to end just past five times the goal, and the call that
// passes that bound is the last. Five times leaves room for the usual
// set-up outside the timer (a stopped timer around per-iteration set-up of
// half the iteration's time costs only double), and bounds a measurement at
// about six times the goal, growth included.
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
                            nanoseconds goal, double margin) {
  // At least 1ns, so that a call too quick for the clock still gives a rate.
  const long double elapsed_ns = std::max<std::int64_t>(elapsed.count(), 1);
  const long double previous = previous_n;
  const long double goal_ns = goal.count();
  // The factors are kept as integer ratios so that exact inputs give exact
  // results; long double holds the product of the largest goal and N without
  // overflow.
  long double last = goal_ns * previous * 6 / (elapsed_ns * 5);
  if (margin > 1) last *= margin;
  // A call with the largest N is the last whatever it lasts, so reaching it
  // needs no scouting.
  long double next = elapsed_ns * 20 < goal_ns && last < kMaxIterations
                         ? goal_ns * previous / (elapsed_ns * 10)
                         : last;
  if (elapsed < kTrustedCall) {
    next = std::min(next, previous * kMaxGrowthFromShortCall);
  }
  next = std::max(next, previous + 1);
  next = std::min(next, static_cast<long double>(kMaxIterations));
  return static_cast<std::int64_t>(next);
}

double ContentionMargin(const CallShare& call) {
  if (call.run_delay && call.wall.count() > 0) {
    constexpr double kLargest = 3;
    const auto wall = static_cast<double>(call.wall.count());
    const double ran = wall - static_cast<double>(call.run_delay->count());
    if (ran <= wall / kLargest) return kLargest;
    return std::clamp(wall / ran, 1.0, kLargest);
  }
  constexpr double kLargest = 1.5;
  if (call.involuntary_switches <= 0 || !call.cpu || call.cpu->count() <= 0) {
    return 1;
  }
  const double ratio = static_cast<double>(call.elapsed.count()) /
                       static_cast<double>(call.cpu->count());
  return std::clamp(ratio, 1.0, kLargest);
}

std::chrono::nanoseconds WallClockBound(std::chrono::nanoseconds goal) {
  constexpr std::int64_t kFactor = 5;
  if (goal > nanoseconds::max() / kFactor) return nanoseconds::max();
  return goal * kFactor;
}

std::int64_t CapToWallClock(std::int64_t next_n, std::int64_t previous_n,
                            nanoseconds wall, nanoseconds bound) {
  const long double wall_ns = std::max<std::int64_t>(wall.count(), 1);
  const long double cap =
      static_cast<long double>(bound.count()) * previous_n * 6 / (wall_ns * 5);
  if (next_n <= cap) return next_n;
  return std::max(static_cast<std::int64_t>(cap), previous_n + 1);
}

}  // namespace harness::detail
