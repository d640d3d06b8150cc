#include "iterations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace harness::detail {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr nanoseconds kSecond = seconds(1);

TEST(NextIterationsTest, AMarginStretchesOnlyTheLastCall) {
  // A tenth of the goal: the last call aims at 1.2 * margin * goal.
  EXPECT_EQ(NextIterations(1000, milliseconds(100), kSecond, 1.5), 18'000);
  EXPECT_EQ(NextIterations(1000, milliseconds(100), kSecond, 1), 12'000);
  // A margin below 1 changes nothing.
  EXPECT_EQ(NextIterations(1000, milliseconds(100), kSecond, 0.5), 12'000);
  // Scouting calls keep their aim at a tenth of the goal.
  EXPECT_EQ(NextIterations(1000, milliseconds(1), kSecond, 2), 100'000);
  // And the largest N still caps it.
  EXPECT_EQ(NextIterations(900'000'000, milliseconds(500), kSecond, 2),
            kMaxIterations);
}

TEST(ContentionMarginTest, IsTheWallTimeOverTheTimeNotKeptWaiting) {
  const struct {
    nanoseconds wall;
    std::optional<nanoseconds> run_delay;
    double margin;
  } cases[] = {
      {milliseconds(100), milliseconds(0), 1},
      {milliseconds(100), milliseconds(20), 1.25},
      {milliseconds(100), milliseconds(50), 2},
      {milliseconds(300), milliseconds(200), 3},
      {milliseconds(100), milliseconds(75), 3},   // at most 3
      {milliseconds(100), milliseconds(100), 3},  // never ran: still 3
      {milliseconds(100), milliseconds(300), 3},  // a delay past the call
      {milliseconds(100), milliseconds(-10), 1},  // never below 1
      {nanoseconds(0), milliseconds(5), 1},       // no wall time to judge
  };
  for (const auto& c : cases) {
    // The CPU time and the switches would give 1.5 or 1: the run delay
    // rules where it is known.
    for (const std::optional<nanoseconds> cpu :
         {std::optional<nanoseconds>(milliseconds(10)),
          std::optional<nanoseconds>(milliseconds(100)),
          std::optional<nanoseconds>()}) {
      const CallShare call{.wall = c.wall,
                           .elapsed = c.wall,
                           .cpu = cpu,
                           .involuntary_switches = 3,
                           .run_delay = c.run_delay};
      EXPECT_EQ(ContentionMargin(call), c.margin)
          << c.wall.count() << " " << c.run_delay->count();
    }
  }
}

TEST(ContentionMarginTest, WithoutARunDelayIsTheWaitOfACallSwitchedOut) {
  const struct {
    nanoseconds elapsed;
    std::optional<nanoseconds> cpu;
    std::int64_t switches;
    double margin;
  } cases[] = {
      {milliseconds(100), milliseconds(80), 3, 1.25},
      {milliseconds(100), milliseconds(50), 3, 1.5},
      {milliseconds(100), milliseconds(100), 3, 1},
      {milliseconds(100), milliseconds(400), 3, 1},   // parallel threads
      {milliseconds(100), milliseconds(10), 3, 1.5},  // at most half again
      {milliseconds(100), milliseconds(10), 0, 1},    // sleeping, not waiting
      {milliseconds(100), std::nullopt, 3, 1},
      {milliseconds(100), nanoseconds(0), 3, 1},
  };
  for (const auto& c : cases) {
    const CallShare call{.wall = c.elapsed * 2,
                         .elapsed = c.elapsed,
                         .cpu = c.cpu,
                         .involuntary_switches = c.switches,
                         .run_delay = std::nullopt};
    EXPECT_EQ(ContentionMargin(call), c.margin)
        << c.elapsed.count() << " " << c.switches;
  }
}

TEST(NextIterationsTest, FollowsThePolicy) {
  struct Case {
    std::int64_t previous_n;
    nanoseconds elapsed;
    nanoseconds goal;
    std::int64_t expected;
  } cases[] = {
      // Short calls: the prediction is capped at 100 times.
      {1, microseconds(1), kSecond, 100},
      {1, nanoseconds(0), kSecond, 100},
      {1, nanoseconds(-5), kSecond, 100},
      {1000, nanoseconds(999'999), kSecond, 100'000},
      {1'000'000, microseconds(500), kSecond, 100'000'000},
      // A short call whose prediction is below the cap keeps it.
      {1, microseconds(900), milliseconds(10), 13},
      // From 1ms to under a twentieth of the goal: a scouting call aimed at a
      // tenth of it.
      {1000, milliseconds(1), kSecond, 100'000},
      {100, milliseconds(10), kSecond, 1000},
      {3, milliseconds(7), kSecond, 42},
      {1, milliseconds(1), kSecond, 100},
      {7, milliseconds(2), milliseconds(100), 35},
      {1'000'000, milliseconds(49), kSecond, 2'040'816},
      // ... unless the prediction of 1.2 * goal reaches the maximum.
      {5'000'000, milliseconds(5), kSecond, kMaxIterations},
      // From a twentieth of the goal on, the prediction of 1.2 * goal is
      // trusted.
      {1000, milliseconds(50), kSecond, 24'000},
      {100, milliseconds(100), kSecond, 1200},
      {3, milliseconds(70), kSecond, 51},
      {7, milliseconds(5), milliseconds(100), 168},
      // Never less than one more than before.
      {1, kSecond, kSecond, 2},
      {10, seconds(2), kSecond, 11},
      {500, hours(1), kSecond, 501},
      {5, milliseconds(1), nanoseconds(0), 6},
      // Never more than the maximum.
      {100'000'000, milliseconds(10), kSecond, kMaxIterations},
      {1, milliseconds(1), hours(100'000), kMaxIterations},
      {kMaxIterations - 1, milliseconds(1), kSecond, kMaxIterations},
      {kMaxIterations - 1, hours(1), kSecond, kMaxIterations},
      {kMaxIterations, milliseconds(1), kSecond, kMaxIterations},
      {1, nanoseconds(1), nanoseconds::max(), 100},
      {1, milliseconds(1), nanoseconds::max(), kMaxIterations},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "previous_n " << c.previous_n << ", elapsed "
                 << c.elapsed.count() << "ns, goal " << c.goal.count() << "ns");
    EXPECT_EQ(NextIterations(c.previous_n, c.elapsed, c.goal), c.expected);
  }
}

TEST(NextIterationsTest, GrowsWithinBoundsForAnyInput) {
  const std::vector<std::int64_t> previous = {
      1,     2,         3,           99,          100,
      12345, 1'000'000, 123'456'789, 500'000'000, kMaxIterations - 1};
  const std::vector<nanoseconds> elapsed = {
      nanoseconds(0),  nanoseconds(1),    nanoseconds(999), microseconds(999),
      milliseconds(1), milliseconds(250), seconds(1),       seconds(30),
      hours(24),       nanoseconds::max()};
  const std::vector<nanoseconds> goals = {
      nanoseconds(1), microseconds(10), milliseconds(100), seconds(1),
      seconds(10),    hours(1),         nanoseconds::max()};
  for (std::int64_t n : previous) {
    for (nanoseconds e : elapsed) {
      for (nanoseconds g : goals) {
        const std::int64_t next = NextIterations(n, e, g);
        EXPECT_GT(next, n) << n << " " << e.count() << " " << g.count();
        EXPECT_LE(next, kMaxIterations)
            << n << " " << e.count() << " " << g.count();
      }
    }
  }
}

// Runs the measurement loop of the benchmark runner on a clock that advances
// by exactly n * cost per call: the policy's own behaviour, free of timing
// noise.
TEST(NextIterationsTest, SimulatedMeasurementEndsSoonAfterTheGoal) {
  const nanoseconds goal = kSecond;
  for (double cost_ns :
       {0.1, 0.3, 0.5, 2.0, 7.0, 100.0, 9'000.0, 1e6, 3e8, 2e9}) {
    SCOPED_TRACE(testing::Message() << cost_ns << " ns/op");
    std::int64_t n = 1;
    nanoseconds last{0};
    nanoseconds total{0};
    int calls = 0;
    for (;;) {
      last = nanoseconds(static_cast<std::int64_t>(n * cost_ns));
      total += last;
      ++calls;
      if (last >= goal || n >= kMaxIterations) break;
      const std::int64_t next = NextIterations(n, last, goal);
      ASSERT_GT(next, n);
      n = next;
      ASSERT_LT(calls, 100) << "N does not converge";
    }
    EXPECT_TRUE(last >= goal || n == kMaxIterations)
        << "last call " << last.count() << "ns with N " << n;
    EXPECT_LE(total.count(), 1.3 * last.count())
        << calls << " calls, " << total.count() << "ns in all, last "
        << last.count() << "ns";
  }
}

TEST(WallClockTest, BoundIsFiveTimesTheGoal) {
  EXPECT_EQ(WallClockBound(kSecond), seconds(5));
  EXPECT_EQ(WallClockBound(milliseconds(200)), seconds(1));
  EXPECT_EQ(WallClockBound(nanoseconds::max()), nanoseconds::max());
}

TEST(WallClockTest, CapFollowsTheWallClockRate) {
  struct Case {
    std::int64_t next_n;
    std::int64_t previous_n;
    nanoseconds wall;
    std::int64_t expected;
  } cases[] = {
      // The timer ran for the whole call: the goal-based N is far below the
      // cap and is kept.
      {1'200'000, 1'000, milliseconds(1), 1'200'000},
      // The timer ran for a thousandth of the call: N is cut to what ends
      // 20% past the bound of 5s.
      {1'000'000'000, 10'000, milliseconds(10), 6'000'000},
      {100, 1, microseconds(100), 100},
      {100'000, 1'000, seconds(1), 6'000},
      // A previous call already near the bound still grows by one.
      {1'000'000, 1'000, seconds(6), 1'001},
      {1'000'000, 1'000, hours(1), 1'001},
      // A wall time too short for the clock still gives a rate.
      {kMaxIterations, 1, nanoseconds(0), kMaxIterations},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "next " << c.next_n << ", previous " << c.previous_n
                 << ", wall " << c.wall.count() << "ns");
    EXPECT_EQ(CapToWallClock(c.next_n, c.previous_n, c.wall, seconds(5)),
              c.expected);
  }
}

// A benchmark whose timer runs for a millionth of each iteration, simulated
// as the runner drives it: the measurement ends within the bound (plus the
// 20% a last call may overshoot) instead of growing N to the maximum.
TEST(WallClockTest, StoppedTimerMeasurementEndsNearTheBound) {
  const nanoseconds goal = milliseconds(200);
  const nanoseconds bound = WallClockBound(goal);
  const double wall_ns_per_op = 130;
  const double timed_ns_per_op = wall_ns_per_op / 1e6;
  std::int64_t n = 1;
  nanoseconds total{0};
  for (int calls = 1;; ++calls) {
    ASSERT_LT(calls, 100) << "N does not converge";
    const nanoseconds elapsed(static_cast<std::int64_t>(n * timed_ns_per_op));
    const nanoseconds wall(static_cast<std::int64_t>(n * wall_ns_per_op));
    total += wall;
    if (elapsed >= goal || n >= kMaxIterations || wall >= bound) break;
    n = CapToWallClock(NextIterations(n, elapsed, goal), n, wall, bound);
  }
  EXPECT_LT(n, kMaxIterations);
  EXPECT_LE(total.count(), 3 * bound.count()) << "N " << n;
}

}  // namespace
}  // namespace harness::detail
