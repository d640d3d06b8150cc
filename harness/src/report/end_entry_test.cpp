/*
 * Checks the wording AppendEndEntry gives an end with and without a call, and that storage too
 * small for it is not overrun.
 */
#include "end_entry.h"

#include <gtest/gtest.h>

namespace harness::detail {
namespace {

// The exit cases set both call and reason to show that the call wins; the last case has neither
// and appends nothing.
TEST(EndEntryTest, AnExitSaysWhatWasCalledAndAnyOtherEndItsReason) {
  const struct {
    EndCause cause;
    std::string_view call;
    std::string_view reason;
    std::string_view kind;
    std::string_view want;
  } kCases[] = {
      {EndCause::kExit, "exit", "the process exited: exit called", "test",
       "exit called during the test; the run ends here"},
      {EndCause::kQuickExit, "quick_exit", "the process exited", "benchmark",
       "quick_exit called during the benchmark; the run ends here"},
      {EndCause::kSignal, "", "fatal signal SIGSEGV (invalid memory access)",
       "test", "fatal signal SIGSEGV (invalid memory access)"},
      {EndCause::kSignal, "", "", "test", ""},
  };
  for (const auto& c : kCases) {
    char storage[128];
    FixedText out(storage, sizeof storage);
    AbruptEnd end;
    // The cause has no effect on the wording, which depends on call, reason and kind.
    end.cause = c.cause;
    end.call = c.call;
    end.reason = c.reason;
    AppendEndEntry(out, end, c.kind);
    EXPECT_EQ(out.view(), c.want) << c.reason;
  }
}

TEST(EndEntryTest, WhatDoesNotFitIsLeftOut) {
  // "exit" takes four of the sixteen bytes, and the next piece alone is nineteen long, so the text
  // cannot fit.
  char storage[16];
  FixedText out(storage, sizeof storage);
  AbruptEnd end;
  end.call = "exit";
  AppendEndEntry(out, end, "test");
  EXPECT_TRUE(out.full());
  EXPECT_LE(out.size(), sizeof storage);
}

}  // namespace
}  // namespace harness::detail
