// Checks that show their values.
//
//   HARNESS_EXPECT(t, n == 3);              // on failure, logs
//                                           //   HARNESS_EXPECT(n == 3): 2 == 3
//                                           // and marks the test failed
//   HARNESS_REQUIRE(t, !lines.empty());     // logs and ends the test
//   HARNESS_EXPECT(t, got <= limit, "for input", input);  // extra values
//   HARNESS_EXPECT_FALSE(t, a == b);        // passes when a != b; shows both
//   HARNESS_EXPECT_THAT(t, text, harness::StartsWith("id="));  // matchers.h
//   HARNESS_EXPECT_THROWS(t, v.at(9), std::out_of_range);
//   HARNESS_EXPECT_THROWS_WITH(t, Parse("--x"), std::logic_error, "--x");
//   HARNESS_EXPECT_NO_THROW(t, Parse("--help"));
//
// Every check has a HARNESS_REQUIRE_* twin that ends the routine, as Fatal
// does, when it fails; the HARNESS_EXPECT_* forms let it go on.
//
// A comparison at the top of the expression (==, !=, <, <=, >, >=) is taken
// apart: the operator to its left binds first to a marker object, so the
// left operand is captured, then the comparison with the right operand is
// made once. A passing check costs the comparison and a branch and builds no
// text; only a failing one calls into the library, which prints the values
// in the form print.h gives checks (strings quoted, with escapes; two
// multi-line strings as a diff of their lines). Each operand is evaluated
// exactly once. Any other expression is tested for truth and shows `false`.
//
// The whole macro argument after the context is the expression, so a comma
// inside braces or template arguments needs no parentheses:
// HARNESS_EXPECT(t, v == std::vector<int>{1, 2}). The values after the last
// top-level comma of the comparison are extra values: each is evaluated once,
// after the comparison, and on failure appended to the entry the way Log
// prints them.
//
// An exception that escapes the expression is that check's failure
// (`HARNESS_EXPECT(Parse("--x") == 0): threw std::logic_error: bad flag`);
// the routine goes on after an EXPECT and ends after a REQUIRE. The
// harness's own way of ending a routine (FailNow, Fatal, Skip, a failed
// REQUIRE inside the expression) is never caught by a check.
//
// A failed check builds its entry where nothing may unwind. A printer that
// throws meanwhile is that check's failure the same way. One that ends the
// routine (FailNow, Fatal, Skip) ends it after a REQUIRE; after an EXPECT
// the check logs that the routine could not end there, and the routine goes
// on and fails. A printer must not end its thread (pthread_exit, FailNow off
// the routine's thread): that ends the process. A failed check is no
// cancellation point: a cancellation waits for the thread's next one.
//
// A check whose expression cannot throw (comparisons of built-in values or
// of approximate values, a noexcept call) compiles to no exception handler,
// and an EXPECT then to no call that can throw: each handler, or each edge
// to the function's clean-ups, of thousands of checks in one function slows
// the optimisers down for all the others.
//
// Expressions whose top-level operator binds more loosely than a comparison
// (&&, ||, &, |, ^, ?:, =) need parentheses: HARNESS_EXPECT(t, (a && b)).
// Those operators are rejected at compile time rather than giving a wrong
// decomposition; a parenthesised expression is tested for truth.
//
// Failure entries also show the values of the scopes alive on the thread
// (scope.h), and a helper function can have them point at its caller.
#ifndef HARNESS_CHECK_H_
#define HARNESS_CHECK_H_

#include <iosfwd>
#include <type_traits>

#include "harness/context.h"
#include "harness/print.h"
#include "harness/text.h"

namespace harness::detail {

// A check as it is written: one constant per check, read only on failure.
struct CheckSite {
  const char* macro;      // "HARNESS_EXPECT"
  const char* arguments;  // the macro's arguments after the context
  const char* file;
  int line;
  bool negated;  // passes when the expression is false
  bool ends;     // a REQUIRE: ends the routine when it fails
};

// The comparison a check made, for its entry.
enum class CompareOp : unsigned char { kEq, kNe, kLt, kLe, kGt, kGe };

// The extra values of a failed check, in order; passed as a pointer, null
// when there are none, so that a check without them reserves no memory.
struct Extras {
  const PrintedValue* values;
  int count;
};

// The failure paths, out of line in the library. Each logs one entry for the
// check at `site` and marks the routine failed; the caller ends the routine
// for a REQUIRE.
//
// They throw nothing, so that a check whose expression cannot throw has no
// handler for the compiler to keep, nor, for an EXPECT, any call that can
// throw: thousands of handlers, or of edges to the function's clean-ups, in
// one function make optimisers take quadratic time. What a printer throws
// while the entry is built is handled as an exception from the expression is
// (ReportEscapedException): an ordinary one is the check's failure. What that
// handling lets through (the harness's end of the routine, or an exception
// while the failure is reported) is kept for EndAfterFailedCheck to rethrow
// after a REQUIRE; after an EXPECT it cannot unwind, so the end of the
// routine is logged as not done there and the routine goes on, failed.
// Cancellation is disabled while they run, so that a cancellation request
// waits for the thread's next cancellation point after the check.
[[gnu::cold]] void ReportFailedTruth(Context& context, const CheckSite& site,
                                     const Extras* extras) noexcept;
[[gnu::cold]] void ReportFailedComparison(Context& context,
                                          const CheckSite& site, CompareOp op,
                                          PrintedValue lhs, PrintedValue rhs,
                                          const Extras* extras) noexcept;
// Strings compared: quoted, or as a line diff when either has several lines.
[[gnu::cold]] void ReportFailedTextComparison(Context& context,
                                              const CheckSite& site,
                                              CompareOp op, Text lhs, Text rhs,
                                              const Extras* extras) noexcept;
// Called while an exception that escaped the check's expression (or was not
// the one expected) is being handled: rethrows the harness's own unwinding,
// reports anything else as "threw <type>: <what()>".
[[gnu::cold]] void ReportEscapedException(Context& context,
                                          const CheckSite& site);
// A matcher's negated description, type-erased like PrintedValue.
struct DescribedMatcher {
  using Describe = void (*)(std::string& out, const void* matcher);
  const void* matcher;
  Describe describe_negation;
};
// "<value> <negated description>".
[[gnu::cold]] void ReportFailedMatch(Context& context, const CheckSite& site,
                                     PrintedValue value,
                                     DescribedMatcher matcher) noexcept;
// An exception check's expression threw nothing.
[[gnu::cold]] void ReportThrewNothing(Context& context, const CheckSite& site);
// Called while the expected exception is being handled, when its message
// does not match.
[[gnu::cold]] void ReportThrownMessage(Context& context, const CheckSite& site,
                                       DescribedMatcher matcher);
// Whether `text` contains `part`.
bool TextContains(Text text, Text part);
// A comparison with an approximate value (approx.h): both, and how far
// apart they are.
[[gnu::cold]] void ReportFailedApprox(Context& context, const CheckSite& site,
                                      CompareOp op, PrintedValue lhs,
                                      PrintedValue rhs, PrintedValue off,
                                      const Extras* extras) noexcept;
// Ends the routine after a failed REQUIRE, outside the check's handlers: by
// rethrowing what its failure path kept, or as FailNow does.
[[noreturn]] void EndAfterFailedCheck(Context& context);

// A target with a tolerance (approx.h), printed by its AppendTo.
template <typename T>
concept ApproxLike = requires(const T& approx, std::string& out) {
  approx.AppendTo(out);
  approx.Target();
  approx.Tolerance();
};

template <typename T>
void PrintApprox(std::string& out, const void* value) {
  static_cast<const T*>(value)->AppendTo(out);
}

template <typename T>
PrintedValue ApproxValueOf(const T& value) noexcept {
  if constexpr (ApproxLike<T>) {
    return {&value, &PrintApprox<T>};
  } else {
    return CheckValueOf(value);
  }
}

template <typename T>
inline constexpr bool kIsText =
    std::is_convertible_v<const T&, Text> && !std::is_pointer_v<T> &&
    !std::is_null_pointer_v<T>;

// Whether T is std::basic_string of char with the standard character traits,
// whatever its allocator (<iosfwd> declares the template).
template <typename T>
inline constexpr bool kIsStandardString = false;
template <typename Allocator>
inline constexpr bool kIsStandardString<
    std::basic_string<char, std::char_traits<char>, Allocator>> = true;

// A standard string compared with an array of char (a string literal): the
// standard library's operator is not declared noexcept, which would keep an
// exception handler in the check, so the check compares the same bytes the
// same way, as Text. Only the standard string itself: another string-like
// type may define its comparison otherwise.
template <typename L, typename R>
concept ComparedAsText =
    kIsStandardString<L> && std::is_array_v<R> && kIsText<R>;

// An operand as the check compares it with `Other`: itself, or as Text.
template <typename T, typename Other>
constexpr decltype(auto) ComparedSide(const T& value) noexcept {
  if constexpr (ComparedAsText<T, Other> || ComparedAsText<Other, T>) {
    return Text(value);
  } else {
    return (value);
  }
}

// Always false, but only once instantiated: for static_assert in templates.
template <typename>
inline constexpr bool kRejected = false;

// The operators that bind more loosely than a comparison, turned into a
// compile error that says what to do. Never called, so that overloading &&
// and || loses their short circuit does not matter; the overloaded commas
// below that take the extra values evaluate both sides, in order, as meant.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Weffc++"
#endif
template <typename Self>
struct RejectsLooseOperators {
  template <typename R>
  friend Self operator&&(Self, const R&) {
    static_assert(kRejected<R>, "parenthesise && inside a check");
  }
  template <typename R>
  friend Self operator||(Self, const R&) {
    static_assert(kRejected<R>, "parenthesise || inside a check");
  }
  template <typename R>
  friend Self operator&(Self, const R&) {
    static_assert(kRejected<R>, "parenthesise & inside a check");
  }
  template <typename R>
  friend Self operator|(Self, const R&) {
    static_assert(kRejected<R>, "parenthesise | inside a check");
  }
  template <typename R>
  friend Self operator^(Self, const R&) {
    static_assert(kRejected<R>, "parenthesise ^ inside a check");
  }
};

// How a failed comparison hands an operand on: a scalar by value, so that
// the passing path never takes its address and it can stay in a register
// (thousands of checks in one function then optimise in linear time), any
// other type by reference.
template <typename T>
using Passed = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

template <typename L, typename R>
[[gnu::cold, gnu::noinline]] void ReportComparisonOf(
    Context& context, const CheckSite& site, CompareOp op, L lhs, R rhs,
    const Extras* extras) noexcept {
  ReportFailedComparison(context, site, op,
                         CheckValueOf<std::remove_cvref_t<L>>(lhs),
                         CheckValueOf<std::remove_cvref_t<R>>(rhs), extras);
}

// One extra value after the expression, chained to what came before it. The
// chain lives for the full expression of the check.
template <typename Before, typename T>
class WithExtra {
 public:
  WithExtra(const Before& before, const T& extra) noexcept
      : before_(before), extra_(extra) {}

  static constexpr int kCount = Before::kExtraCount + 1;
  static constexpr int kExtraCount = kCount;

  template <typename U>
  WithExtra<WithExtra, U> operator,(const U& extra) const noexcept {
    return {*this, extra};
  }

  const auto& Check() const noexcept { return before_.Check(); }
  void Collect(PrintedValue* values) const noexcept {
    if constexpr (Before::kExtraCount > 0) before_.Collect(values);
    values[kCount - 1] = LogValueOf(extra_);
  }

 private:
  const Before& before_;
  const T& extra_;
};

// A comparison made: its outcome and both operands.
template <typename L, typename R>
class Comparison : public RejectsLooseOperators<Comparison<L, R>> {
 public:
  Comparison(bool held, const L& lhs, CompareOp op, const R& rhs) noexcept
      : held_(held), op_(op), lhs_(lhs), rhs_(rhs) {}

  static constexpr int kExtraCount = 0;

  template <typename U>
  WithExtra<Comparison, U> operator,(const U& extra) const noexcept {
    return {*this, extra};
  }

  const Comparison& Check() const noexcept { return *this; }

  bool Held() const noexcept { return held_; }
  // Throws only what a conversion of an operand to Text throws.
  void Report(Context& context, const CheckSite& site,
              const Extras* extras) const
      noexcept(!(kIsText<L> && kIsText<R>) || kNothrowTexts<L, R>) {
    if constexpr (ApproxLike<L> || ApproxLike<R>) {
      // The distance in the target's type, printed with as many digits.
      if constexpr (ApproxLike<R>) {
        ReportApprox(context, site, lhs_, rhs_, extras);
      } else {
        ReportApprox(context, site, rhs_, lhs_, extras);
      }
    } else if constexpr (kIsText<L> && kIsText<R>) {
      ReportFailedTextComparison(context, site, op_, Text(lhs_), Text(rhs_),
                                 extras);
    } else {
      ReportComparisonOf<Passed<L>, Passed<R>>(context, site, op_, lhs_, rhs_,
                                               extras);
    }
  }

 private:
  // The approximate types compare with arithmetic values only.
  template <typename Value, typename Target>
  void ReportApprox(Context& context, const CheckSite& site, const Value& value,
                    const Target& target, const Extras* extras) const noexcept {
    using F = decltype(target.Target());
    const F difference = static_cast<F>(value) - target.Target();
    const F off = difference < 0 ? -difference : difference;
    ReportFailedApprox(context, site, op_, ApproxValueOf(lhs_),
                       ApproxValueOf(rhs_), CheckValueOf(off), extras);
  }

  bool held_;
  CompareOp op_;
  const L& lhs_;
  const R& rhs_;
};

// The left operand of a check, held by reference for the rest of the full
// expression; the comparison operators finish it.
//
// The comparison keeps its C++ meaning. Warnings that the comparison as the
// user wrote it would not draw are turned off here: written out,
// `v.size() == 3` or `f == 1` compares with a constant, but inside the
// template the constant is a variable of another type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wfloat-equal"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wimplicit-int-float-conversion"
#endif
template <typename L>
class CheckOperand : public RejectsLooseOperators<CheckOperand<L>> {
 public:
  explicit CheckOperand(const L& lhs) noexcept : lhs_(lhs) {}

  static constexpr int kExtraCount = 0;

  template <typename R>
  Comparison<L, R> operator==(const R& rhs) const
      noexcept(noexcept(static_cast<bool>(Left<R>() == Right(rhs)))) {
    return {static_cast<bool>(Left<R>() == Right(rhs)), lhs_, CompareOp::kEq,
            rhs};
  }
  template <typename R>
  Comparison<L, R> operator!=(const R& rhs) const
      noexcept(noexcept(static_cast<bool>(Left<R>() != Right(rhs)))) {
    return {static_cast<bool>(Left<R>() != Right(rhs)), lhs_, CompareOp::kNe,
            rhs};
  }
  template <typename R>
  Comparison<L, R> operator<(const R& rhs) const
      noexcept(noexcept(static_cast<bool>(Left<R>() < Right(rhs)))) {
    return {static_cast<bool>(Left<R>() < Right(rhs)), lhs_, CompareOp::kLt,
            rhs};
  }
  template <typename R>
  Comparison<L, R> operator<=(const R& rhs) const
      noexcept(noexcept(static_cast<bool>(Left<R>() <= Right(rhs)))) {
    return {static_cast<bool>(Left<R>() <= Right(rhs)), lhs_, CompareOp::kLe,
            rhs};
  }
  template <typename R>
  Comparison<L, R> operator>(const R& rhs) const
      noexcept(noexcept(static_cast<bool>(Left<R>() > Right(rhs)))) {
    return {static_cast<bool>(Left<R>() > Right(rhs)), lhs_, CompareOp::kGt,
            rhs};
  }
  template <typename R>
  Comparison<L, R> operator>=(const R& rhs) const
      noexcept(noexcept(static_cast<bool>(Left<R>() >= Right(rhs)))) {
    return {static_cast<bool>(Left<R>() >= Right(rhs)), lhs_, CompareOp::kGe,
            rhs};
  }

  template <typename U>
  WithExtra<CheckOperand, U> operator,(const U& extra) const noexcept {
    return {*this, extra};
  }

  const CheckOperand& Check() const noexcept { return *this; }

  bool Held() const noexcept(noexcept(static_cast<bool>(lhs_))) {
    return static_cast<bool>(lhs_);
  }
  void Report(Context& context, const CheckSite& site,
              const Extras* extras) const noexcept {
    ReportFailedTruth(context, site, extras);
  }

 private:
  template <typename R>
  decltype(auto) Left() const noexcept {
    return ComparedSide<L, R>(lhs_);
  }
  template <typename R>
  static decltype(auto) Right(const R& rhs) noexcept {
    return ComparedSide<R, L>(rhs);
  }

  const L& lhs_;
};
#pragma GCC diagnostic pop

// The marker the check macros put before the expression: `<=` binds more
// tightly than every comparison but the relational ones, which associate to
// the left, so it always takes the left operand first.
struct CheckStart {
  template <typename L>
  CheckOperand<L> operator<=(const L& lhs) const noexcept {
    return CheckOperand<L>(lhs);
  }
};
#pragma GCC diagnostic pop  // -Weffc++

// Whether what a check does itself, testing the outcome and reporting a
// failure, cannot throw: it throws only what the user's code throws.
template <typename Expression>
inline constexpr bool kDecidesWithoutThrowing =
    noexcept(std::declval<const Expression&>().Check().Held()) && noexcept(
        std::declval<const Expression&>().Check().Report(
            std::declval<Context&>(), std::declval<const CheckSite&>(),
            nullptr));

// The failure of a check with extra values, out of line as the failure of a
// comparison is, so that each such check adds one call to the function that
// holds it, not the arrays of its values.
template <typename Expression>
[[gnu::cold, gnu::noinline]] void ReportWithExtras(
    Context& context, const CheckSite& site,
    const Expression&
        expression) noexcept(kDecidesWithoutThrowing<Expression>) {
  PrintedValue values[Expression::kExtraCount];
  expression.Collect(values);
  const Extras extras{values, Expression::kExtraCount};
  expression.Check().Report(context, site, &extras);
}

// Whether the check at `site` held; logs the failure when it did not.
template <typename Expression>
bool Decide(Context& context, const CheckSite& site,
            const Expression&
                expression) noexcept(kDecidesWithoutThrowing<Expression>) {
  const auto& check = expression.Check();
  if (check.Held() != site.negated) [[likely]] {
    return true;
  }
  if constexpr (Expression::kExtraCount > 0) {
    ReportWithExtras(context, site, expression);
  } else {
    check.Report(context, site, nullptr);
  }
  return false;
}

template <typename M>
concept DescribesItself = requires(const M& m, std::string& out) {
  m.DescribeNegationTo(out);
};

template <typename M>
void DescribeNegation(std::string& out, const void* matcher) {
  const M& m = *static_cast<const M*>(matcher);
  if constexpr (DescribesItself<M>) {
    m.DescribeNegationTo(out);
  } else if constexpr (kIsText<M>) {
    AppendText(out, "does not contain ");
    AppendCheckValue(out, Text(m));
  } else {
    AppendText(out, "does not equal ");
    AppendCheckValue(out, m);
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wfloat-equal"
template <typename V, typename M>
constexpr bool MatchesWithoutThrowing() {
  if constexpr (DescribesItself<M>) {
    return noexcept(static_cast<bool>(
        std::declval<const M&>().Matches(std::declval<const V&>())));
  } else {
    return noexcept(static_cast<bool>(std::declval<const V&>() ==
                                      std::declval<const M&>()));
  }
}
#pragma GCC diagnostic pop

// Whether `value` matches `matcher`, a matcher or a plain value to compare
// with; logs the failure when it does not. Throws only what the matching
// throws.
template <typename V, typename M>
bool DecideThat(Context& context, const CheckSite& site, const V& value,
                const M& matcher) noexcept(MatchesWithoutThrowing<V, M>()) {
  bool held;
  if constexpr (DescribesItself<M>) {
    held = matcher.Matches(value);
  } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wfloat-equal"
    held = static_cast<bool>(value == matcher);
#pragma GCC diagnostic pop
  }
  if (held) [[likely]] {
    return true;
  }
  ReportFailedMatch(context, site, CheckValueOf(value),
                    {&matcher, &DescribeNegation<M>});
  return false;
}

// Whether the message of a thrown exception matches: a matcher, or a text it
// contains. Called inside the handler, which the failure describes.
template <typename M>
bool DecideThrownMessage(Context& context, const CheckSite& site,
                         const char* what, const M& matcher) {
  const Text message(what);
  bool held;
  if constexpr (DescribesItself<M>) {
    held = matcher.Matches(message);
  } else {
    static_assert(kIsText<M>,
                  "the message is checked by a matcher or a text it contains");
    held = TextContains(message, Text(matcher));
  }
  if (held) return true;
  ReportThrownMessage(context, site, {&matcher, &DescribeNegation<M>});
  return false;
}

}  // namespace harness::detail

// Every check is this statement: the site, then `attempt` (which sets
// harness_held) with its extra `handler`, if any, before the one that turns
// any other escaping exception into the check's failure, then the end of the
// routine for a failed REQUIRE, outside the handlers so that nothing catches
// it. Where nothing in `attempt` can throw, the compilers emit no handler,
// and an EXPECT then makes no call that can throw.
#define HARNESS_DETAIL_GUARDED(macro, ends, negated, context, arguments, \
                               handler, ...)                             \
  do {                                                                   \
    ::harness::Context& harness_context = (context);                     \
    static constexpr ::harness::detail::CheckSite harness_site{          \
        macro, arguments, __FILE__, __LINE__, negated, ends};            \
    bool harness_held = false;                                           \
    try {                                                                \
      __VA_ARGS__;                                                       \
    }                                                                    \
    handler catch (...) {                                                \
      ::harness::detail::ReportEscapedException(harness_context,         \
                                                harness_site);           \
    }                                                                    \
    if ((ends) && !harness_held)                                         \
      ::harness::detail::EndAfterFailedCheck(harness_context);           \
  } while (false)

// The pragmas keep compilers from suggesting parentheses in the rewritten
// expression `marker <= a == b`, which is correct as it stands.
#define HARNESS_DETAIL_CHECK(macro, ends, negated, context, ...)             \
  HARNESS_DETAIL_GUARDED(                                                    \
      macro, ends, negated, context, #__VA_ARGS__, ,                         \
      _Pragma("GCC diagnostic push")                                         \
          _Pragma("GCC diagnostic ignored \"-Wparentheses\"") harness_held = \
              ::harness::detail::Decide(                                     \
                  harness_context, harness_site,                             \
                  (::harness::detail::CheckStart{} <= __VA_ARGS__));         \
      _Pragma("GCC diagnostic pop"))

// HARNESS_EXPECT(t, expression, extras...): when `expression` is false, logs
// it with its values and marks the routine failed; the routine goes on.
// `t` is the routine's TestContext or BenchContext.
#define HARNESS_EXPECT(context, ...) \
  HARNESS_DETAIL_CHECK("HARNESS_EXPECT", false, false, context, __VA_ARGS__)

// HARNESS_REQUIRE(t, expression, extras...): as HARNESS_EXPECT, but ends the
// routine at once (as Fatal does) when `expression` is false.
#define HARNESS_REQUIRE(context, ...) \
  HARNESS_DETAIL_CHECK("HARNESS_REQUIRE", true, false, context, __VA_ARGS__)

// HARNESS_EXPECT_FALSE(t, expression, extras...): the check holds when
// `expression` is false; a comparison is taken apart as above, so the entry
// shows the values that made it true.
#define HARNESS_EXPECT_FALSE(context, ...)                           \
  HARNESS_DETAIL_CHECK("HARNESS_EXPECT_FALSE", false, true, context, \
                       __VA_ARGS__)
#define HARNESS_REQUIRE_FALSE(context, ...)                          \
  HARNESS_DETAIL_CHECK("HARNESS_REQUIRE_FALSE", true, true, context, \
                       __VA_ARGS__)

#define HARNESS_DETAIL_THAT(macro, ends, context, value, ...)  \
  HARNESS_DETAIL_GUARDED(                                      \
      macro, ends, false, context, #value ", " #__VA_ARGS__, , \
      harness_held = ::harness::detail::DecideThat(            \
          harness_context, harness_site, value, __VA_ARGS__))

// HARNESS_EXPECT_THAT(t, value, matcher): when `value` does not match
// `matcher` (matchers.h; a plain value means equal to it), logs the value
// and what it does not do, and marks the routine failed.
#define HARNESS_EXPECT_THAT(context, value, ...) \
  HARNESS_DETAIL_THAT("HARNESS_EXPECT_THAT", false, context, value, __VA_ARGS__)
#define HARNESS_REQUIRE_THAT(context, value, ...) \
  HARNESS_DETAIL_THAT("HARNESS_REQUIRE_THAT", true, context, value, __VA_ARGS__)

// `on_thrown` decides, in parentheses, whether the expected exception
// harness_thrown passes.
#define HARNESS_DETAIL_THROWS(macro, ends, context, arguments, expression, \
                              Type, on_thrown)                             \
  HARNESS_DETAIL_GUARDED(                                                  \
      macro, ends, false, context, arguments,                              \
      catch (const Type& harness_thrown) {                                 \
        static_cast<void>(harness_thrown);                                 \
        harness_held = on_thrown;                                          \
      },                                                                   \
      static_cast<void>(expression);                                       \
      ::harness::detail::ReportThrewNothing(harness_context, harness_site))

// HARNESS_EXPECT_THROWS(t, expression, Type): the check holds when
// `expression` throws a `Type`, or a type derived from it; otherwise it says
// what happened: "threw nothing", "threw std::runtime_error: boom".
#define HARNESS_EXPECT_THROWS(context, expression, ...)            \
  HARNESS_DETAIL_THROWS("HARNESS_EXPECT_THROWS", false, context,   \
                        #expression ", " #__VA_ARGS__, expression, \
                        __VA_ARGS__, true)
#define HARNESS_REQUIRE_THROWS(context, expression, ...)           \
  HARNESS_DETAIL_THROWS("HARNESS_REQUIRE_THROWS", true, context,   \
                        #expression ", " #__VA_ARGS__, expression, \
                        __VA_ARGS__, true)

#define HARNESS_DETAIL_THROWS_WITH(macro, ends, context, expression, Type, \
                                   ...)                                    \
  HARNESS_DETAIL_THROWS(                                                   \
      macro, ends, context, #expression ", " #Type ", " #__VA_ARGS__,      \
      expression, Type,                                                    \
      (::harness::detail::DecideThrownMessage(                             \
          harness_context, harness_site, harness_thrown.what(), __VA_ARGS__)))

// HARNESS_EXPECT_THROWS_WITH(t, expression, Type, message): as above, and
// the exception's what() must match `message`, a matcher, or a text that it
// contains.
#define HARNESS_EXPECT_THROWS_WITH(context, expression, Type, ...)         \
  HARNESS_DETAIL_THROWS_WITH("HARNESS_EXPECT_THROWS_WITH", false, context, \
                             expression, Type, __VA_ARGS__)
#define HARNESS_REQUIRE_THROWS_WITH(context, expression, Type, ...)        \
  HARNESS_DETAIL_THROWS_WITH("HARNESS_REQUIRE_THROWS_WITH", true, context, \
                             expression, Type, __VA_ARGS__)

// HARNESS_EXPECT_NO_THROW(t, expression): the check holds when `expression`
// returns; an exception is its failure, named with its message.
#define HARNESS_EXPECT_NO_THROW(context, ...)                              \
  HARNESS_DETAIL_GUARDED("HARNESS_EXPECT_NO_THROW", false, false, context, \
                         #__VA_ARGS__, , static_cast<void>(__VA_ARGS__);   \
                         harness_held = true)
#define HARNESS_REQUIRE_NO_THROW(context, ...)                             \
  HARNESS_DETAIL_GUARDED("HARNESS_REQUIRE_NO_THROW", true, false, context, \
                         #__VA_ARGS__, , static_cast<void>(__VA_ARGS__);   \
                         harness_held = true)

#endif  // HARNESS_CHECK_H_
