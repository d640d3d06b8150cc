/*
 * Pins down the wording and the precedence of death check verdicts without starting a process.
 * Ended builds a StatementRun by hand and DeathFailure judges it, in a table for runs that ended
 * by themselves and in a separate test for a timeout and a failed start. The remaining tests cover
 * the shortening of long output and the regex helpers. Messages are compared whole, so a change of
 * punctuation in the verdict code has to be repeated here.
 */
#include "death_verdict.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace harness::detail {
namespace {

// The default report is the bare line, as left by a child whose statement ended the process. Rows
// about other outcomes pass their own report.
StatementRun Ended(ChildEnd end, std::string error_output,
                   std::string report = std::string(kReachedLine)) {
  StatementRun run;
  run.end = end;
  run.error_output = std::move(error_output);
  run.report = std::move(report);
  return run;
}

constexpr ChildEnd kExit0{false, 0};
constexpr ChildEnd kExit3{false, 3};
constexpr ChildEnd kSegv{true, SIGSEGV};
constexpr ChildEnd kAbort{true, SIGABRT};
constexpr ProcessEnd kAnySignal(ProcessEnd::Kind::kAnySignal, 0);

TEST(DeathVerdictTest, JudgesTheEndAndTheStandardError) {
  struct Case {
    const char* name;
    StatementRun run;
    ProcessEnd expected;
    std::string mismatch;
    std::string want;  // empty: passes
  };
  // Mismatches are written out by hand, so no pattern runs here. In "statement returned" the
  // status 125 equals the expected one, which shows that the child's own words outrank a matching
  // end.
  const Case cases[] = {
      {"any signal", Ended(kAbort, "boom\n"), kAnySignal, "", ""},
      {"that signal", Ended(kSegv, ""), KilledBySignal(SIGSEGV), "", ""},
      {"that status", Ended(kExit3, "bye\n"), ExitedWith(3), "", ""},
      {"status 0 for a signal", Ended(kExit0, "bye\n"), kAnySignal, "",
       "exited with status 0, expected a signal; stderr \"bye\\n\""},
      {"a signal for a status", Ended(kSegv, ""), ExitedWith(3), "",
       "killed by signal SIGSEGV (invalid memory access), expected exit "
       "status 3; stderr \"\""},
      {"another signal", Ended(kAbort, ""), KilledBySignal(SIGSEGV), "",
       "killed by signal SIGABRT (aborted), expected signal SIGSEGV "
       "(invalid memory access); stderr \"\""},
      {"another status", Ended(kExit0, ""), ExitedWith(3), "",
       "exited with status 0, expected exit status 3; stderr \"\""},
      {"stderr only", Ended(kAbort, "bang\n"), kAnySignal,
       "does not match \"boom\"", "stderr \"bang\\n\" does not match \"boom\""},
      {"both", Ended(kExit0, "bang\n"), kAnySignal, "does not match \"boom\"",
       "exited with status 0, expected a signal, and stderr \"bang\\n\" does "
       "not match \"boom\""},
      {"statement returned",
       Ended({false, 125}, "",
             std::string(kReachedLine) +
                 "statement returned, the process did not end"),
       ExitedWith(125), "",
       "statement returned, the process did not end; stderr \"\""},
      {"never reached",
       Ended(kExit0, "testing: warning: no tests to run\n", ""), kAnySignal, "",
       "the child process exited with status 0 without reaching this check; "
       "stderr \"testing: warning: no tests to run\\n\""},
  };
  for (const Case& c : cases) {
    // The rows share this one assertion, so the name tells which of them failed.
    EXPECT_EQ(DeathFailure(c.run, c.expected, c.mismatch), c.want) << c.name;
  }
}

TEST(DeathVerdictTest, SaysWhyWhenTheChildDidNotRunItsCourse) {
  // Death by SIGSEGV would satisfy kAnySignal, so this fails just because `timed_out` is asked
  // before the end.
  StatementRun timed_out = Ended(kSegv, "started\n");
  timed_out.timed_out = true;
  timed_out.bound = std::chrono::seconds(2);
  EXPECT_EQ(DeathFailure(timed_out, kAnySignal, ""),
            "the child process still ran after 2s and was killed; stderr "
            "\"started\\n\"");
  StatementRun not_started;
  not_started.start_error = "cannot start /proc/self/exe: No such file";
  EXPECT_EQ(DeathFailure(not_started, kAnySignal, ""),
            "cannot start the child process: cannot start /proc/self/exe: No "
            "such file");
}

TEST(DeathVerdictTest, ShowsTheEndOfALongStandardError) {
  // 5000 + 4096 = 9096 bytes, of which the last 4096 are all 'b'. A cut one byte too early would
  // let an 'a' in, and one too late would lose a 'b'.
  const std::string text = std::string(5000, 'a') + std::string(4096, 'b');
  EXPECT_EQ(ShowStandardError(text), "stderr (last 4096 of 9096 bytes) \"" +
                                         std::string(4096, 'b') + "\"");
  EXPECT_EQ(ShowStandardError("x\ty"), "stderr \"x\\ty\"");
}

TEST(DeathVerdictTest, FindsTheExpressionAnywhere) {
  // The match may start after a line end, and an empty pattern matches any text.
  EXPECT_EQ(RegexMismatch("first\nthe boom here\n", "bo+m"), "");
  EXPECT_EQ(RegexMismatch("anything", ""), "");
  EXPECT_EQ(RegexMismatch("bang\n", "^boom"), "does not match \"^boom\"");
  // As RE2 reads it by default: `.` does not cross a line end.
  EXPECT_EQ(RegexMismatch("a\nb", "a.b"), "does not match \"a.b\"");
  // ValidRegex writes `error` just when it refuses a pattern, so one string serves both calls.
  std::string error;
  EXPECT_TRUE(ValidRegex("a(b)", error));
  EXPECT_FALSE(ValidRegex("a(b", error));
  EXPECT_EQ(error, "missing ): a(b");
}

}  // namespace
}  // namespace harness::detail
