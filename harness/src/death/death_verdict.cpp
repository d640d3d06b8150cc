/*
 * Turns what is known of a child's run into a verdict: an empty string for a pass, otherwise a
 * failure message. DeathFailure goes from the earliest obstacle to the latest: not started, out of
 * time, check not reached, statement did not end the process. After these it compares the end with
 * the expected one. It runs no pattern itself but takes the mismatch in the form that
 * RegexMismatch returns.
 */
#include "death_verdict.h"

#include <re2/re2.h>

#include "duration.h"
#include "quote.h"
#include "signal_name.h"

namespace harness::detail {

namespace {

constexpr std::size_t kShownStandardError = 4096;

std::string WhatHappened(const ChildEnd& end) {
  if (end.signaled) {
    return std::string("killed by signal ") + SignalName(end.code);
  }
  return "exited with status " + std::to_string(end.code);
}

std::string WhatWasExpected(const ProcessEnd& expected) {
  switch (expected.kind()) {
    case ProcessEnd::Kind::kExit:
      return "exit status " + std::to_string(expected.code());
    case ProcessEnd::Kind::kSignal:
      return std::string("signal ") + SignalName(expected.code());
    case ProcessEnd::Kind::kAnySignal:
      break;
  }
  return "a signal";
}

}  // namespace

bool ValidRegex(std::string_view pattern, std::string& error) {
  const RE2 regex(pattern, RE2::Quiet);
  if (regex.ok()) return true;
  error = regex.error();
  return false;
}

std::string RegexMismatch(std::string_view text, std::string_view pattern) {
  // Needs a pattern that ValidRegex accepted: PartialMatch returns false for a broken one, which
  // would read as a mismatch.
  const RE2 regex(pattern, RE2::Quiet);
  if (RE2::PartialMatch(text, regex)) return {};
  return "does not match " + Quote(pattern);
}

// `code` is a status or a signal number depending on `signaled`, so both are compared: exiting
// with status 11 is not dying of signal 11.
bool EndMatches(const ChildEnd& end, const ProcessEnd& expected) {
  switch (expected.kind()) {
    case ProcessEnd::Kind::kExit:
      return !end.signaled && end.code == expected.code();
    case ProcessEnd::Kind::kSignal:
      return end.signaled && end.code == expected.code();
    case ProcessEnd::Kind::kAnySignal:
      break;
  }
  return end.signaled;
}

std::string ShowStandardError(std::string_view text) {
  if (text.size() <= kShownStandardError) return "stderr " + Quote(text);
  return "stderr (last " + std::to_string(kShownStandardError) + " of " +
         std::to_string(text.size()) + " bytes) " +
         Quote(text.substr(text.size() - kShownStandardError));
}

std::string DeathFailure(const StatementRun& run, const ProcessEnd& expected,
                         std::string_view stderr_mismatch) {
  if (!run.start_error.empty()) {
    return "cannot start the child process: " + run.start_error;
  }
  const std::string shown = ShowStandardError(run.error_output);
  // Asked before the end is judged, because a child killed for running too long could otherwise
  // pass as ended by a signal.
  if (run.timed_out) {
    return "the child process still ran after " + FormatDuration(run.bound) +
           " and was killed; " + shown;
  }
  const std::string_view report = run.report;
  if (!report.starts_with(kReachedLine)) {
    return "the child process " + WhatHappened(run.end) +
           " without reaching this check; " + shown;
  }
  // Text after the line fails the check even when the exit status is the expected one.
  if (report.size() > kReachedLine.size()) {
    return std::string(report.substr(kReachedLine.size())) + "; " + shown;
  }
  std::string failure;
  if (!EndMatches(run.end, expected)) {
    failure = WhatHappened(run.end) + ", expected " + WhatWasExpected(expected);
  }
  // The mismatch follows the quoted text to complete its sentence, so standard error is shown once
  // even when the end is wrong too.
  if (!stderr_mismatch.empty()) {
    if (!failure.empty()) failure += ", and ";
    return failure + shown + " " + std::string(stderr_mismatch);
  }
  if (failure.empty()) return failure;
  return failure + "; " + shown;
}

}  // namespace harness::detail
