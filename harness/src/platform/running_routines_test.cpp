#include "running_routines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace harness::detail {
namespace {

// A test and its subtest, registered on this thread or as running
// elsewhere; the subtest running or ended as `ended_as`. Whichever way, a
// routine that has ended is listed as it ended, makes its parent no parent
// of a running routine, and gets no entry of the end, which goes to the
// innermost routine still running.
TEST(RunningRoutinesTest, ARoutineThatEndedIsListedAsItEndedAndRunsNoMore) {
  struct Case {
    const char* ended_as;  // null: the subtest runs
    bool here;
    bool parent_has_child;
    bool parent_gets_entry;
  };
  const Case cases[] = {
      {nullptr, false, true, false}, {"FAIL", false, false, true},
      {"PASS", false, false, true},  {"SKIP", false, false, true},
      {nullptr, true, true, false},  {"FAIL", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ended_as == nullptr ? "running" : c.ended_as) +
                 (c.here ? ", here" : ", elsewhere"));
    const RunningRoutine parent("TestParent", "TestParent", "test", 1, 0,
                                nullptr, nullptr, 0, !c.here);
    std::optional<RunningRoutine> child;
    child.emplace("TestParent/child", "TestParent/child", "test", 1, 1, nullptr,
                  nullptr, 0, !c.here);
    if (c.ended_as != nullptr) {
      ASSERT_TRUE(child->Ended(c.ended_as, 1'500'000'000));
    }
    RoutineInFlight routines[kMaxRoutinesInFlight];
    ASSERT_EQ(RunningRoutines(routines, kMaxRoutinesInFlight), 2u);
    EXPECT_EQ(routines[0].name, "TestParent");
    EXPECT_EQ(routines[0].ended_as, "");
    EXPECT_EQ(routines[0].has_child, c.parent_has_child);
    EXPECT_EQ(routines[1].name, "TestParent/child");
    EXPECT_EQ(routines[1].ended_as,
              c.ended_as == nullptr ? "" : std::string_view(c.ended_as));
    EXPECT_EQ(routines[1].elapsed_ns,
              c.ended_as == nullptr ? 0 : 1'500'000'000);
    EXPECT_EQ(routines[1].on_this_thread, c.here && c.ended_as == nullptr);
    EXPECT_EQ(GetsEndEntry(routines[0], routines, 2), c.parent_gets_entry);
    EXPECT_EQ(GetsEndEntry(routines[1], routines, 2), !c.parent_gets_entry);
    // Once it goes, it is no longer named.
    child.reset();
    EXPECT_EQ(RunningRoutines(routines, kMaxRoutinesInFlight), 1u);
  }
}

// Routines that ended take at most half the table: past that they are
// named no more, and one that runs still gets a place.
TEST(RunningRoutinesTest, RoutinesThatEndedLeaveRoomForThoseThatRun) {
  std::optional<RunningRoutine> ended[kMaxEndedRoutines + 1];
  for (std::size_t i = 0; i < kMaxEndedRoutines + 1; ++i) {
    ended[i].emplace("TestEnded", "TestEnded", "test", 1, 0);
    EXPECT_EQ(ended[i]->Ended("PASS", 1), i < kMaxEndedRoutines) << i;
  }
  std::optional<RunningRoutine>
      running[kMaxRoutinesInFlight - kMaxEndedRoutines];
  for (auto& routine : running) {
    routine.emplace("TestRunning", "TestRunning", "test", 1, 0);
  }
  RoutineInFlight routines[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(routines, kMaxRoutinesInFlight);
  ASSERT_EQ(count, kMaxRoutinesInFlight);
  std::size_t ended_count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ended_count += routines[i].ended_as == "PASS" ? 1 : 0;
  }
  EXPECT_EQ(ended_count, kMaxEndedRoutines);
  // Once one that ended goes, another may stay named as ended.
  ended[0].reset();
  ended[kMaxEndedRoutines].reset();
  running[0].reset();
  ended[kMaxEndedRoutines].emplace("TestEnded", "TestEnded", "test", 1, 0);
  EXPECT_TRUE(ended[kMaxEndedRoutines]->Ended("FAIL", 1));
}

}  // namespace
}  // namespace harness::detail
