/*
 * Runs the statement of a death check in a child process and judges how that process ended. Parent
 * and child execute the same test code, and EnterDeathCheck tells them apart by `request`, which
 * only BecomeDeathChild sets. In the parent, CheckDeath builds the child's arguments, waits for
 * the result and reports a failure on the context. In the child, StatementReturned and
 * StatementThrew handle a statement that did not end the process: they write the reason to the
 * report descriptor and exit. The settings and the request are plain globals without a lock, so
 * both must be set before tests run.
 */
#include "death_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "abrupt_end.h"
#include "child_process.h"
#include "context_link.h"
#include "death_request.h"
#include "death_verdict.h"
#include "exception_text.h"
#include "harness/death.h"
#include "pattern.h"
#include "quote.h"
#include "run_state.h"
#include "statement_child.h"
#include "test_state.h"

namespace harness {

namespace detail {

namespace {

constexpr std::chrono::seconds kDefaultChildTimeout{60};

// The status of a child whose statement did not end it; the parent goes by
// what the child wrote before it, so this only shows where that was lost.
constexpr int kStatementDidNotEnd = 125;

DeathCheckSettings settings;          // set before any test runs
std::optional<DeathRequest> request;  // in a death check's child only

// Needs `request` to hold a value. A write may take only part of the text, so the loop drops what
// went out and sends the rest.
void WriteReport(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(request->report_fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// _exit runs no static destructors or atexit handlers, so nothing can change the exit status after
// the report is written.
[[noreturn]] void EndChild(const std::string& failure) {
  WriteReport(failure);
  _exit(kStatementDidNotEnd);
}

// The -test.run pattern that selects the routine whose name has `levels`
// and nothing else.
std::string ExactRoutinePattern(const std::vector<std::string_view>& levels) {
  std::string pattern;
  for (std::string_view level : levels) {
    // Each level is escaped by itself and the slash is added between them, so that a slash here
    // always separates two levels.
    if (!pattern.empty()) pattern.push_back('/');
    pattern += ExactNamePattern(level);
  }
  return pattern;
}

// What the matcher object says of a standard error it does not match.
std::string ObjectMismatch(const StderrMatcher& matcher,
                           std::string_view text) {
  // An empty result stands for a match, the same convention by which CheckDeath reads an empty
  // failure as a pass.
  if (matcher.Matches(text)) return {};
  std::string mismatch;
  // A matcher that cannot describe its negation gets its plain description behind a prefix,
  // replacing whatever it may have written.
  if (!matcher.DescribeNegationTo(mismatch)) {
    mismatch = "does not satisfy: ";
    matcher.DescribeTo(mismatch);
  }
  return mismatch;
}

}  // namespace

// TestContext's friend, for the routine's state.
class DeathChecks {
 public:
  static ContextLink& Link(TestContext& context) { return context.Link(); }
};

void SetDeathCheckSettings(DeathCheckSettings new_settings) {
  settings = std::move(new_settings);
}

bool BecomeDeathChild(std::string_view text) {
  request = ParseDeathRequest(text);
  if (!request) return false;
  // Not for the processes the test may start in turn.
  fcntl(request->report_fd, F_SETFD, FD_CLOEXEC);
  return DieWithParent(request->parent);
}

DeathCheckPlace EnterDeathCheck(TestContext& context, const char* macro,
                                const char* file, int line) {
  DeathCheckPlace place{DeathRole::kCheck, file, line, 0};
  ContextLink& link = DeathChecks::Link(context);
  std::string name;
  {
    // The call lasts only for this block, since ContextLink::Close waits for calls in progress.
    // The name is copied out because the state may not be used after it.
    const ContextLink::Call call(link);
    if (!call) {
      link.ReportLate(macro, "");
      place.role = DeathRole::kPass;
      return place;
    }
    auto& state = static_cast<TestState&>(*call.get());
    // Counted before the request is looked at, so that parent and child number the passes alike:
    // the third pass of a check in a loop is occurrence 2 in both.
    place.occurrence = state.PassDeathCheck(file, line);
    if (!request) return place;
    name = state.Name();
  }
  // The line alone would not do: subtests can share one check, and a loop passes it repeatedly.
  // All four parts must agree.
  if (name != request->routine || line != request->line ||
      place.occurrence != request->occurrence || request->file != file) {
    place.role = DeathRole::kPass;
    return place;
  }
  // Written before the statement gets to run, since a statement that ends the process at once
  // leaves no later chance.
  WriteReport(kReachedLine);
  LeaveRun();
  place.role = DeathRole::kRunStatement;
  return place;
}

void StatementReturned() {
  EndChild("statement returned, the process did not end");
}

void StatementThrew() {
  std::string failure;
  try {
    // Rethrows the exception being handled, so this function must be called from inside a catch
    // handler; elsewhere a bare throw terminates the process.
    throw;
  } catch (const EndRoutine&) {
    failure = "statement ended the test (FailNow, Fatal, SkipNow or Skip)";
  } catch (...) {
    constexpr std::string_view kUncaught = "uncaught exception ";
    std::string what = DescribeException(std::current_exception());
    // Drops the prefix so that the message reads "statement threw ..." and does not call the
    // exception uncaught as well.
    if (std::string_view(what).starts_with(kUncaught)) {
      what.erase(0, kUncaught.size());
    }
    failure = "statement threw " + what;
  }
  EndChild(failure);
}

void CheckDeath(TestContext& context, const DeathCheckPlace& place,
                bool end_now, const char* macro, const char* statement,
                const ProcessEnd& expected, const StderrMatcher& matcher) {
  std::string failure;
  std::string regex_error;
  // Checked before the child is started, so a bad pattern costs no process and is reported as
  // itself, not as a mismatch.
  if (matcher.IsRegex() && !ValidRegex(matcher.Regex(), regex_error)) {
    failure = "invalid regular expression " + Quote(matcher.Regex()) + ": " +
              regex_error;
  } else {
    DeathRequest child_request{.parent = getpid(),
                               .report_fd = kDeathReportDescriptor,
                               .routine = {},
                               .line = place.line,
                               .occurrence = place.occurrence,
                               .file = place.file};
    std::vector<std::string> args{settings.program};
    {
      ContextLink& link = DeathChecks::Link(context);
      // Held only while the state is read. Kept during the child's run, it could make Close wait
      // for as long as the child's time limit.
      const ContextLink::Call call(link);
      if (!call) {
        link.ReportLate(macro, "");
        return;
      }
      const RunState& state = *call.get();
      child_request.routine = state.Name();
      args.push_back("-test.run=" + ExactRoutinePattern(state.Levels()));
      args.push_back("-test.cpu=" + std::to_string(state.Procs()));
    }
    args.push_back("-test.count=1");
    args.push_back(std::string("-test.short=") +
                   (settings.short_mode ? "true" : "false"));
    if (settings.parallel > 0) {
      args.push_back("-test.parallel=" + std::to_string(settings.parallel));
    }
    args.push_back("-test.deathcheck=" + FormatDeathRequest(child_request));
    const std::chrono::nanoseconds bound =
        settings.child_timeout > std::chrono::nanoseconds::zero()
            ? settings.child_timeout
            : std::chrono::nanoseconds(kDefaultChildTimeout);
    const StatementRun run = RunStatementChild(args, bound);
    const std::string mismatch =
        matcher.IsRegex() ? RegexMismatch(run.error_output, matcher.Regex())
                          : ObjectMismatch(matcher, run.error_output);
    failure = DeathFailure(run, expected, mismatch);
  }
  if (failure.empty()) return;
  const std::string text =
      std::string(macro) + "(" + statement + "): " + failure;
  // Fatal ends the routine by throwing EndRoutine, so the Error below is reached only when end_now
  // is false.
  if (end_now) context.Fatal(Located(text, place.file, place.line));
  context.Error(Located(text, place.file, place.line));
}

}  // namespace detail

}  // namespace harness
