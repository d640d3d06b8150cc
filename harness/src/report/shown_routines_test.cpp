/*
 * Checks the text form by a round trip, then the reader on malformed and cut text, then how
 * routines in flight are paired with the lines read. Each test reads its text into a local table
 * and looks at the entries there. The entries are views, so the text has to stay unchanged while
 * its table is in use.
 */
#include "shown_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness::detail {
namespace {

struct Expected {
  std::string_view kind;
  std::int64_t procs;
  std::uint64_t serial;
  bool paused;
  std::string_view name;
};

TEST(ShownRoutinesTest, ReadsBackWhatWasAppended) {
  // Serial 18446744073709551615 is the largest that 64 bits hold, and procs 123456789012 needs
  // more than 32 bits. The last name is empty, so its line ends right after the mark and its
  // space.
  const std::vector<Expected> kRoutines = {
      {"test", 1, 1, false, "TestA"},
      {"test", 16, 0, true, "TestA/sub case"},
      {"benchmark", 4, 0, false, "BenchmarkB/n=10"},
      // Names may hold what separates the fields.
      {"test", 123456789012, 18446744073709551615u, false, "Test 1 r p /x"},
      {"test", 2, 7, true, ""},
  };
  std::string text;
  for (const Expected& r : kRoutines) {
    AppendShownRoutine(text, r.kind, r.procs, r.serial, r.paused, r.name);
  }
  ShownRoutine read[8];
  // A wrong count ends the test here, since the loop below would otherwise compare entries that
  // were never read.
  ASSERT_EQ(ReadShownRoutines(text, read, 8), kRoutines.size()) << text;
  for (std::size_t i = 0; i < kRoutines.size(); ++i) {
    EXPECT_EQ(read[i].kind, kRoutines[i].kind) << i;
    EXPECT_EQ(read[i].procs, kRoutines[i].procs) << i;
    EXPECT_EQ(read[i].serial, kRoutines[i].serial) << i;
    EXPECT_EQ(read[i].paused, kRoutines[i].paused) << i;
    EXPECT_EQ(read[i].name, kRoutines[i].name) << i;
    EXPECT_FALSE(read[i].matched) << i;
  }
}

TEST(ShownRoutinesTest, SkipsWhatIsNotALineAndStopsAtCapacity) {
  // Each case lists the names that should survive, in order. In the last one only D's line is
  // whole: "test 1 r A", for instance, is dropped because `r` stands where the digits of the
  // serial should begin.
  const struct {
    std::string_view text;
    std::size_t capacity;
    std::vector<std::string_view> names;
  } kCases[] = {
      {"", 8, {}},
      {"test 1 1 r A\n", 0, {}},
      {"test 1 1 r A\ntest 1 2 r B\ntest 1 3 r C\n", 2, {"A", "B"}},
      // Cut short: the last line has no line feed.
      {"test 1 1 r A\ntest 1 2 r B", 8, {"A"}},
      // No space after the kind, no procs, no serial, no mark, a wrong
      // mark, no space around it.
      {"test\ntest x 1 r A\ntest 1 r A\ntest 1 1\ntest 1 1 x B\n"
       "test 1 1 rB\ntest 1 1rr C\ntest 1 1 p D\n",
       8,
       {"D"}},
  };
  for (const auto& c : kCases) {
    // Eight entries hold the largest capacity that the cases use.
    ShownRoutine read[8];
    const std::size_t count = ReadShownRoutines(c.text, read, c.capacity);
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(read[i].name);
    EXPECT_EQ(names, c.names) << c.text;
  }
}

// Fills in just the fields that MatchShownRoutine compares.
RoutineInFlight InFlight(std::string_view kind, std::string_view name,
                         std::int64_t procs, std::uint64_t serial) {
  RoutineInFlight routine;
  routine.kind = kind;
  routine.name = name;
  routine.procs = procs;
  routine.serial = serial;
  return routine;
}

TEST(ShownRoutinesTest, MatchesTheLastUnmatchedOfTheSameRoutine) {
  // All four lines share one name, so each match must rest on kind, processor count or serial.
  // Entries 0 and 3 agree in the first two, and their serials 5 and 8 tell them apart.
  std::string text;
  AppendShownRoutine(text, "test", 1, 5, true, "TestP");
  AppendShownRoutine(text, "test", 2, 6, false, "TestP");
  AppendShownRoutine(text, "benchmark", 1, 0, false, "TestP");
  AppendShownRoutine(text, "test", 1, 8, false, "TestP");
  ShownRoutine read[8];
  const std::size_t count = ReadShownRoutines(text, read, 8);
  ASSERT_EQ(count, 4u);
  // Two rounds of one test, each matched by its serial, the earlier first.
  EXPECT_EQ(MatchShownRoutine(read, count, InFlight("test", "TestP", 1, 5)),
            &read[0]);
  EXPECT_EQ(MatchShownRoutine(read, count, InFlight("test", "TestP", 1, 5)),
            nullptr);
  EXPECT_EQ(MatchShownRoutine(read, count, InFlight("test", "TestP", 1, 8)),
            &read[3]);
  EXPECT_FALSE(read[1].matched || read[2].matched);
  // Serial 9 finds nothing: entries 0 and 3 are already matched, entry 1 has another processor
  // count, and entry 2, whose serial 0 would fit any run, is a benchmark.
  EXPECT_EQ(MatchShownRoutine(read, count, InFlight("test", "TestP", 1, 9)),
            nullptr);
  EXPECT_EQ(MatchShownRoutine(read, count, InFlight("test", "TestP", 2, 6)),
            &read[1]);
  // Without a serial, by name: the benchmark's, once.
  EXPECT_EQ(
      MatchShownRoutine(read, count, InFlight("benchmark", "TestP", 1, 0)),
      &read[2]);
  EXPECT_EQ(
      MatchShownRoutine(read, count, InFlight("benchmark", "TestP", 1, 0)),
      nullptr);
  EXPECT_EQ(MatchShownRoutine(read, count, InFlight("test", "TestQ", 1, 5)),
            nullptr);
}

TEST(ShownRoutinesTest, WithoutSerialsMatchesTheLatestFirst) {
  std::string text;
  AppendShownRoutine(text, "test", 1, 0, true, "TestP");
  AppendShownRoutine(text, "test", 1, 0, false, "TestP");
  ShownRoutine read[4];
  const std::size_t count = ReadShownRoutines(text, read, 4);
  const RoutineInFlight test = InFlight("test", "TestP", 1, 0);
  // Serial 0 fits any run, so position alone decides: entry 1 first, entry 0 once that is marked,
  // then none. The paused mark of entry 0 plays no part.
  EXPECT_EQ(MatchShownRoutine(read, count, test), &read[1]);
  EXPECT_EQ(MatchShownRoutine(read, count, test), &read[0]);
  EXPECT_EQ(MatchShownRoutine(read, count, test), nullptr);
}

}  // namespace
}  // namespace harness::detail
