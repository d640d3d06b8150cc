/*
 * Replays short sequences of decisions against a fresh OutputHold and checks the state they leave:
 * whether the child is held, how much may be read, and what its clock says. Times are milliseconds
 * from a fixed origin rather than real clock readings, so the results do not depend on how fast
 * the test runs.
 */
#include "output_hold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace harness::detail {
namespace {

using std::chrono::milliseconds;

TEST(OutputHoldTest, HoldsAWaitingChildAtTheCapAndStopsItsClock) {
  struct Step {
    bool streamed;
    std::size_t held_bytes;
    int at_ms;
  };
  struct Case {
    const char* what;
    std::size_t cap;
    std::vector<Step> steps;
    bool held;
    std::size_t allowance;
    int now_ms;    // when the clock is read
    int clock_ms;  // what it reads, counted from 0
  } cases[] = {
      {"undecided: read up to the cap", 100, {}, false, 100, 50, 50},
      {"streamed is read though far beyond the cap",
       100,
       {{true, 1000, 0}},
       false,
       100,
       30,
       30},
      {"waiting below the cap reads what is left of it",
       100,
       {{false, 30, 0}},
       false,
       70,
       10,
       10},
      {"waiting at the cap is held; its clock stops then",
       100,
       {{false, 100, 10}},
       true,
       0,
       50,
       10},
      {"waiting beyond the cap is held",
       100,
       {{false, 150, 10}},
       true,
       0,
       50,
       10},
      {"held on: a second decision does not move the stop",
       100,
       {{false, 100, 10}, {false, 120, 40}},
       true,
       0,
       60,
       10},
      {"held, then streamed: the clock goes on without the span held",
       100,
       {{false, 100, 10}, {true, 100, 40}},
       false,
       100,
       60,
       30},
      {"held, then drained below the cap",
       100,
       {{false, 100, 10}, {false, 99, 40}},
       false,
       1,
       60,
       30},
      {"held twice: both spans come off",
       100,
       {{false, 100, 10}, {true, 0, 40}, {false, 200, 50}, {false, 0, 70}},
       false,
       100,
       100,
       50},
      {"read, then held: the clock runs until the hold",
       100,
       {{false, 10, 0}, {false, 100, 25}},
       true,
       0,
       90,
       25},
      {"a cap of 1 holds a waiting child at the first byte",
       1,
       {{false, 1, 5}},
       true,
       0,
       20,
       5},
  };
  // Lies an hour past the clock's epoch, where a default-constructed time_point stands, so a
  // reading wrongly taken from a hold that never began would be off by an hour.
  const OutputHold::Clock::time_point zero{std::chrono::hours(1)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputHold hold(c.cap);
    // An empty list leaves the state the constructor set, which is what the undecided case checks.
    for (const Step& step : c.steps) {
      hold.Decide(step.streamed, step.held_bytes,
                  zero + milliseconds(step.at_ms));
    }
    EXPECT_EQ(hold.held(), c.held);
    EXPECT_EQ(hold.Allowance(), c.allowance);
    // In the case held twice, the holds last from 10 to 40 and from 50 to 70; those 50 ms come off
    // the reading at 100 and leave 50.
    EXPECT_EQ(hold.Now(zero + milliseconds(c.now_ms)) - zero,
              milliseconds(c.clock_ms));
  }
}

}  // namespace
}  // namespace harness::detail
