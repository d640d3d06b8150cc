/*
 * Checks the wording of the warnings and, more loosely, the reading of the conditions. The wording
 * tests change fields of Quiet, whose conditions give no text, so their results do not depend on
 * the machine. The last test calls ReadNoiseConditions for real and can assert only what holds
 * wherever it runs.
 */
#include "noise_warnings.h"

#include <gtest/gtest.h>

#include <string>

namespace harness::detail {
namespace {

// Within each limit: load 0.5 against 4 processors, 4 asked of 4 usable, and the defaults for the
// rest, unpinned and optimised among them.
NoiseConditions Quiet() {
  NoiseConditions quiet;
  quiet.load_average = 0.5;
  quiet.usable_procs = 4;
  quiet.max_procs_asked = 4;
  return quiet;
}

TEST(NoiseWarningsTest, EachConditionAloneGivesItsLine) {
  const std::string kPrefix = "testing: warning: timings may be noisy: ";
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*change)(NoiseConditions&);
    std::string expected;
  } kCases[] = {
      {"quiet", [](NoiseConditions&) {}, ""},
      {"governors",
       [](NoiseConditions& c) {
         c.slow_governors = {"ondemand", "powersave"};
       },
       kPrefix + "the CPU frequency governor is ondemand, powersave, not "
                 "performance\n"},
      {"sanitizers", [](NoiseConditions& c) { c.sanitized = true; },
       kPrefix + "the harness was built with sanitizers\n"},
      {"unoptimised", [](NoiseConditions& c) { c.optimised = false; },
       kPrefix + "the harness was built without optimisation\n"},
      {"load above the processors",
       [](NoiseConditions& c) { c.load_average = 4.01; },
       kPrefix +
           "the load average, 4.01, exceeds the 4 processors available\n"},
      {"load equal to the processors",
       [](NoiseConditions& c) { c.load_average = 4.0; }, ""},
      {"load unknown", [](NoiseConditions& c) { c.load_average.reset(); }, ""},
      {"one processor, busy",
       [](NoiseConditions& c) {
         c.usable_procs = 1;
         // Lowered along with usable_procs: Quiet's 4 against 1 usable would add the -test.cpu
         // line.
         c.max_procs_asked = 1;
         c.load_average = 1.5;
       },
       kPrefix + "the load average, 1.50, exceeds the 1 processor available\n"},
      {"pinned to busy processors, the machine quiet",
       [](NoiseConditions& c) {
         c.pinned = true;
         c.pinned_busy_share = 0.87;
       },
       kPrefix + "the 4 processors the process is pinned to were 87% busy "
                 "over 200 ms\n"},
      {"pinned to one busy processor",
       [](NoiseConditions& c) {
         c.usable_procs = 1;
         c.max_procs_asked = 1;
         c.pinned = true;
         c.pinned_busy_share = 1.0;
       },
       kPrefix + "the 1 processor the process is pinned to was 100% busy "
                 "over 200 ms\n"},
      {"pinned to idle processors of a loaded machine",
       [](NoiseConditions& c) {
         c.usable_procs = 1;
         c.max_procs_asked = 1;
         // Unpinned, 9.24 on 1 processor would warn; pinned, only the share of 0.02 counts, and
         // that is below kBusyThreshold.
         c.load_average = 9.24;
         c.pinned = true;
         c.pinned_busy_share = 0.02;
       },
       ""},
      {"pinned, busy share at the threshold",
       [](NoiseConditions& c) {
         c.pinned = true;
         c.pinned_busy_share = kBusyThreshold;
       },
       ""},
      {"pinned, busy share unknown",
       [](NoiseConditions& c) {
         // pinned_busy_share stays nullopt, and even a load of 40 must not stand in for it.
         c.load_average = 40;
         c.pinned = true;
       },
       ""},
      {"more processors asked than usable",
       [](NoiseConditions& c) { c.max_procs_asked = 8; },
       kPrefix + "-test.cpu asks for 8 processors but the process may use 4\n"},
  };
  for (const auto& c : kCases) {
    NoiseConditions conditions = Quiet();
    c.change(conditions);
    EXPECT_EQ(NoiseWarnings(conditions), c.expected) << c.name;
  }
}

TEST(NoiseWarningsTest, AllConditionsComeInAFixedOrder) {
  // pinned stays false, so the load average line appears; the busy share line is its alternative
  // and cannot come with it.
  NoiseConditions all = Quiet();
  all.slow_governors = {"schedutil"};
  all.sanitized = true;
  all.optimised = false;
  all.load_average = 9;
  all.max_procs_asked = 16;
  const std::string warnings = NoiseWarnings(all);
  const char* kOrder[] = {"governor", "sanitizers", "without optimisation",
                          "load average", "-test.cpu"};
  std::size_t at = 0;
  for (const char* what : kOrder) {
    // Each search starts at the previous hit, so a line that came too early is not found and the
    // test fails.
    const std::size_t found = warnings.find(what, at);
    ASSERT_NE(found, std::string::npos) << what << " in\n" << warnings;
    at = found;
  }
}

TEST(NoiseWarningsTest, ReadingCopiesTheCountsAndTheBuildKind) {
  // Two different counts, so that swapping them would show.
  const NoiseConditions read = ReadNoiseConditions(3, 7);
  EXPECT_EQ(read.usable_procs, 3);
  EXPECT_EQ(read.max_procs_asked, 7);
#ifdef __OPTIMIZE__
  // __OPTIMIZE__ is that of this test's own compilation, so it must be built with the same
  // optimisation setting as noise_warnings.cpp.
  EXPECT_TRUE(read.optimised);
#else
  EXPECT_FALSE(read.optimised);
#endif
  // Governors vary by machine; an empty list passes.
  for (const std::string& governor : read.slow_governors) {
    EXPECT_NE(governor, "performance");
    EXPECT_FALSE(governor.empty());
  }
}

}  // namespace
}  // namespace harness::detail
