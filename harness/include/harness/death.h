// Death checks: that a statement ends the process, and how.
//
//   HARNESS_EXPECT_EXIT(t, Shutdown(3), harness::ExitedWith(3), "bye");
//   HARNESS_EXPECT_DEATH(t, std::abort(), "");   // any signal; abort too
//   HARNESS_EXPECT_EXIT(t, Crash(), harness::KilledBySignal(SIGSEGV),
//                       "null pointer");
//   HARNESS_REQUIRE_DEATH(t, Fail(), "invariant");  // ends the test if not
//
// The last argument is what the process's standard error must show: a
// string is an RE2 regular expression found anywhere in it ("" finds
// anything), and any object `m` with `bool m.Matches(std::string_view)
// const` and `void m.DescribeTo(std::string&) const` (the matchers of
// matchers.h among them) is asked instead.
//
// The statement runs in a child process, never in this one, and never in a
// copy of it: a copy made by fork of a process whose other threads may hold
// locks (the allocator's, stdio's) can wait for ever for them. The child is
// this executable started anew, with the test (or subtest) narrowed down to
// this one routine and told which check to stop at: the check's file, line
// and how many times the routine passed it before. So the routine's code
// before the check runs again in the child, up to the check, which then
// runs the statement; every other death check on the way passes silently
// there, as this process checks it. The child's standard output is thrown
// away, its standard error kept for the matcher and shown when the check
// fails. A child still running after 60 s (or -test.testtimeout, when
// given) is killed and the check fails.
//
// A failure says what was expected and what happened:
//   HARNESS_EXPECT_DEATH(Crash()): exited with status 0, expected a signal
//   HARNESS_EXPECT_DEATH(Crash()): stderr "bang\n" does not match "boom"
//   HARNESS_EXPECT_EXIT(Stop()): statement returned, the process did not end
// HARNESS_EXPECT_* marks the test failed and goes on; HARNESS_REQUIRE_*
// ends it, as Fatal does.
#ifndef HARNESS_DEATH_H_
#define HARNESS_DEATH_H_

#include <concepts>
#include <iosfwd>

#include "harness/test_context.h"
#include "harness/text.h"

namespace harness {

// How the statement's process is expected to end.
class ProcessEnd {
 public:
  enum class Kind { kExit, kSignal, kAnySignal };
  constexpr ProcessEnd(Kind kind, int code) : kind_(kind), code_(code) {}
  constexpr Kind kind() const { return kind_; }
  // The exit status or the signal's number; 0 for kAnySignal.
  constexpr int code() const { return code_; }

 private:
  Kind kind_;
  int code_;
};

// Ends by exit, quick_exit or _exit with status `status` (0 to 255).
constexpr ProcessEnd ExitedWith(int status) {
  return ProcessEnd(ProcessEnd::Kind::kExit, status);
}

// Ends by the signal `signal`; abort() is SIGABRT.
constexpr ProcessEnd KilledBySignal(int signal) {
  return ProcessEnd(ProcessEnd::Kind::kSignal, signal);
}

namespace detail {

template <typename M>
concept StderrMatcherObject = requires(const M& matcher, Text text,
                                       std::string& out) {
  { matcher.Matches(text) } -> std::convertible_to<bool>;
  matcher.DescribeTo(out);
};

// What standard error must show: a regular expression, or a matcher object,
// held by reference for the check's full expression.
class StderrMatcher {
 public:
  StderrMatcher(const char* regex) : regex_(regex) {}
  StderrMatcher(Text regex) : regex_(regex) {}
  template <StandardText S>
  StderrMatcher(const S& regex) : regex_(regex) {}
  template <StderrMatcherObject M>
  StderrMatcher(const M& matcher)
      : regex_(),
        matcher_(&matcher),
        matches_([](const void* m, Text text) {
          return static_cast<bool>(static_cast<const M*>(m)->Matches(text));
        }),
        describe_([](const void* m, std::string& out) {
          static_cast<const M*>(m)->DescribeTo(out);
        }),
        negate_(NegationOf<M>()) {}
  StderrMatcher(const StderrMatcher&) = delete;
  StderrMatcher& operator=(const StderrMatcher&) = delete;

  // Whether it is a regular expression rather than a matcher object.
  bool IsRegex() const { return matcher_ == nullptr; }
  Text Regex() const { return regex_; }
  // For a matcher object only.
  bool Matches(Text text) const { return matches_(matcher_, text); }
  void DescribeTo(std::string& out) const { describe_(matcher_, out); }
  // What the matcher says of a text it does not match ("does not contain
  // \"boom\""); false when it has no DescribeNegationTo.
  bool DescribeNegationTo(std::string& out) const {
    if (negate_ == nullptr) return false;
    negate_(matcher_, out);
    return true;
  }

 private:
  using Describe = void (*)(const void*, std::string&);

  template <typename M>
  static Describe NegationOf() {
    if constexpr (requires(const M& m, std::string& out) {
                    m.DescribeNegationTo(out);
                  }) {
      return [](const void* m, std::string& out) {
        static_cast<const M*>(m)->DescribeNegationTo(out);
      };
    } else {
      return nullptr;
    }
  }

  Text regex_;
  const void* matcher_ = nullptr;
  bool (*matches_)(const void*, Text) = nullptr;
  Describe describe_ = nullptr;
  Describe negate_ = nullptr;
};

// What a death check does in this process: check (start the child and
// judge how it ended), run the statement (this is the child, and this the
// check it was started for), or nothing (a child passing another check).
enum class DeathRole { kCheck, kRunStatement, kPass };

struct DeathCheckPlace {
  DeathRole role;
  const char* file;
  int line;
  int occurrence;  // how many times the routine passed it before
};

DeathCheckPlace EnterDeathCheck(TestContext& context, const char* macro,
                                const char* file, int line);
// In the child, after the statement: it returned, or threw (called inside
// the handler). Both end the process.
[[noreturn]] void StatementReturned();
[[noreturn]] void StatementThrew();
void CheckDeath(TestContext& context, const DeathCheckPlace& place,
                bool end_now, const char* macro, const char* statement,
                const ProcessEnd& expected, const StderrMatcher& matcher);

}  // namespace detail
}  // namespace harness

#define HARNESS_DETAIL_DEATH_CHECK(macro, end_now, context, statement,         \
                                   expected, matcher)                          \
  do {                                                                         \
    const ::harness::detail::DeathCheckPlace harness_death_place =             \
        ::harness::detail::EnterDeathCheck((context), macro, __FILE__,         \
                                           __LINE__);                          \
    if (harness_death_place.role ==                                            \
        ::harness::detail::DeathRole::kRunStatement) {                         \
      try {                                                                    \
        statement;                                                             \
      } catch (...) {                                                          \
        ::harness::detail::StatementThrew();                                   \
      }                                                                        \
      ::harness::detail::StatementReturned();                                  \
    }                                                                          \
    if (harness_death_place.role == ::harness::detail::DeathRole::kCheck) {    \
      ::harness::detail::CheckDeath((context), harness_death_place, (end_now), \
                                    macro, #statement, (expected), (matcher)); \
    }                                                                          \
  } while (false)

// HARNESS_EXPECT_EXIT(t, statement, end, stderr_matcher): the statement
// ends the process as `end` (ExitedWith, KilledBySignal) says, and its
// standard error satisfies the matcher; otherwise the test is marked
// failed and goes on. `t` is the test's TestContext.
#define HARNESS_EXPECT_EXIT(context, statement, end, matcher)                  \
  HARNESS_DETAIL_DEATH_CHECK("HARNESS_EXPECT_EXIT", false, context, statement, \
                             end, matcher)

// HARNESS_EXPECT_DEATH(t, statement, stderr_matcher): the statement ends
// the process by a signal, any signal (abort, a crash, kill).
#define HARNESS_EXPECT_DEATH(context, statement, matcher)                \
  HARNESS_DETAIL_DEATH_CHECK(                                            \
      "HARNESS_EXPECT_DEATH", false, context, statement,                 \
      ::harness::ProcessEnd(::harness::ProcessEnd::Kind::kAnySignal, 0), \
      matcher)

// HARNESS_REQUIRE_EXIT and HARNESS_REQUIRE_DEATH: the same checks, ending
// the test at once (as Fatal does) when they fail.
#define HARNESS_REQUIRE_EXIT(context, statement, end, matcher)                 \
  HARNESS_DETAIL_DEATH_CHECK("HARNESS_REQUIRE_EXIT", true, context, statement, \
                             end, matcher)
#define HARNESS_REQUIRE_DEATH(context, statement, matcher)               \
  HARNESS_DETAIL_DEATH_CHECK(                                            \
      "HARNESS_REQUIRE_DEATH", true, context, statement,                 \
      ::harness::ProcessEnd(::harness::ProcessEnd::Kind::kAnySignal, 0), \
      matcher)

#endif  // HARNESS_DEATH_H_
