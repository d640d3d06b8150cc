// Checks that show both sides: HARNESS_EXPECT and HARNESS_REQUIRE.
//
//   HARNESS_EXPECT(t, n == 3);             // on failure, logs
//                                          //   HARNESS_EXPECT(n == 3): 2 == 3
//                                          // and marks the test failed
//   HARNESS_REQUIRE(t, !lines.empty());    // logs and ends the test
//   HARNESS_EXPECT(t, got <= limit, "for input", input);  // extra values
//
// A comparison at the top of the expression (==, !=, <, <=, >, >=) is taken
// apart: the operator to its left binds first to a marker object, so the
// left operand is captured, then the comparison with the right operand is
// made once and both values are printed only if it fails. Each operand is
// evaluated exactly once. Any other expression is tested for truth and shows
// `false` when it fails. Values print in their default text form (print.h);
// a type without one prints as {?}. Extra values after the expression are
// appended to the entry the way Log takes them, and are evaluated only when
// the check fails.
//
// Expressions whose top-level operator binds more loosely than a comparison
// (&&, ||, &, |, ^, ?:, =) need parentheses: HARNESS_EXPECT(t, (a && b)).
// Those operators are rejected at compile time rather than giving a wrong
// decomposition. A comma at the top level of the expression must also be
// parenthesised, as in any macro argument.
#ifndef HARNESS_CHECK_H_
#define HARNESS_CHECK_H_

#include <string>
#include <string_view>
#include <utility>

#include "harness/context.h"
#include "harness/print.h"

namespace harness::detail {

// The outcome of one check: whether it held, and when it did not, the text
// that shows the values ("2 == 3", or "false").
struct CheckResult {
  bool passed;
  std::string values;
};

// Appends the default text form of `value`, or {?} for a type without one.
template <typename T>
void AppendOperand(std::string& out, const T& value) {
  if constexpr (HasTextForm<T>) {
    AppendValue(out, value);
  } else {
    out.append("{?}");
  }
}

// The result of a comparison that gave `passed`, showing "lhs op rhs" only
// when it failed.
template <typename L, typename R>
CheckResult Compared(bool passed, const L& lhs, std::string_view op,
                     const R& rhs) {
  CheckResult result{passed, {}};
  if (!passed) {
    AppendOperand(result.values, lhs);
    result.values.append(" ").append(op).append(" ");
    AppendOperand(result.values, rhs);
  }
  return result;
}

// Always false, but only once instantiated: for static_assert in templates.
template <typename>
inline constexpr bool kRejected = false;

// The left operand of a check, held by reference for the rest of the full
// expression; the comparison operators finish the check.
//
// A comparison of mixed signedness keeps its C++ meaning. Its warning is
// turned off here: written out, `v.size() == 3` compares with a constant and
// draws none, but inside the template the 3 is an int variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
template <typename L>
class CheckOperand {
 public:
  explicit CheckOperand(const L& lhs) : lhs_(lhs) {}

  // The operand itself, for a check whose expression has no comparison.
  const L& Value() const { return lhs_; }

  template <typename R>
  CheckResult operator==(const R& rhs) && {
    return Compared(static_cast<bool>(lhs_ == rhs), lhs_, "==", rhs);
  }
  template <typename R>
  CheckResult operator!=(const R& rhs) && {
    return Compared(static_cast<bool>(lhs_ != rhs), lhs_, "!=", rhs);
  }
  template <typename R>
  CheckResult operator<(const R& rhs) && {
    return Compared(static_cast<bool>(lhs_ < rhs), lhs_, "<", rhs);
  }
  template <typename R>
  CheckResult operator<=(const R& rhs) && {
    return Compared(static_cast<bool>(lhs_ <= rhs), lhs_, "<=", rhs);
  }
  template <typename R>
  CheckResult operator>(const R& rhs) && {
    return Compared(static_cast<bool>(lhs_ > rhs), lhs_, ">", rhs);
  }
  template <typename R>
  CheckResult operator>=(const R& rhs) && {
    return Compared(static_cast<bool>(lhs_ >= rhs), lhs_, ">=", rhs);
  }

  template <typename R>
  CheckResult operator&&(const R&) && {
    static_assert(kRejected<R>, "parenthesise && inside a check");
    return {};
  }
  template <typename R>
  CheckResult operator||(const R&) && {
    static_assert(kRejected<R>, "parenthesise || inside a check");
    return {};
  }
  template <typename R>
  CheckResult operator&(const R&) && {
    static_assert(kRejected<R>, "parenthesise & inside a check");
    return {};
  }
  template <typename R>
  CheckResult operator|(const R&) && {
    static_assert(kRejected<R>, "parenthesise | inside a check");
    return {};
  }
  template <typename R>
  CheckResult operator^(const R&) && {
    static_assert(kRejected<R>, "parenthesise ^ inside a check");
    return {};
  }

 private:
  const L& lhs_;
};
#pragma GCC diagnostic pop

// The marker the check macros put before the expression: `<=` binds more
// tightly than every comparison but the relational ones, which associate to
// the left, so it always takes the left operand first.
struct CheckStart {
  template <typename L>
  CheckOperand<L> operator<=(const L& lhs) const {
    return CheckOperand<L>(lhs);
  }
};

// A check whose expression had no comparison: its truth alone.
template <typename L>
CheckResult Finish(const CheckOperand<L>& operand) {
  const bool passed = static_cast<bool>(operand.Value());
  return {passed, passed ? std::string() : std::string("false")};
}
inline CheckResult Finish(CheckResult result) { return result; }

// Logs a failed check at `file`:`line` as
//   "<macro>(<expression>): <values> <extras...>"
// then fails the routine, ending it when `end_now`.
template <typename... Extras>
void ReportFailedCheck(Context& context, bool end_now, const char* macro,
                       const char* expression, const char* file, int line,
                       const CheckResult& result, const Extras&... extras) {
  std::string text = macro;
  text.append("(").append(expression).append("): ").append(result.values);
  if (end_now) {
    context.Fatal(Located(text, file, line), extras...);
  }
  context.Error(Located(text, file, line), extras...);
}

}  // namespace harness::detail

// The pragmas keep compilers from suggesting parentheses in the rewritten
// expression `marker <= a == b`, which is correct as it stands.
#define HARNESS_DETAIL_CHECK(macro, end_now, context, expression, ...)       \
  do {                                                                       \
    _Pragma("GCC diagnostic push")                                           \
        _Pragma("GCC diagnostic ignored \"-Wparentheses\"") if (             \
            const ::harness::detail::CheckResult harness_check_result =      \
                ::harness::detail::Finish(::harness::detail::CheckStart{} <= \
                                          expression);                       \
            !harness_check_result.passed) {                                  \
      ::harness::detail::ReportFailedCheck(                                  \
          (context), (end_now), macro, #expression, __FILE__, __LINE__,      \
          harness_check_result __VA_OPT__(, ) __VA_ARGS__);                  \
    }                                                                        \
    _Pragma("GCC diagnostic pop")                                            \
  } while (false)

// HARNESS_EXPECT(t, expression, extras...): when `expression` is false, logs
// it with its values and marks the routine failed; the routine goes on.
// `t` is the routine's TestContext or BenchContext.
#define HARNESS_EXPECT(context, expression, ...)                     \
  HARNESS_DETAIL_CHECK("HARNESS_EXPECT", false, context, expression, \
                       __VA_ARGS__)

// HARNESS_REQUIRE(t, expression, extras...): as HARNESS_EXPECT, but ends the
// routine at once (as Fatal does) when `expression` is false.
#define HARNESS_REQUIRE(context, expression, ...)                    \
  HARNESS_DETAIL_CHECK("HARNESS_REQUIRE", true, context, expression, \
                       __VA_ARGS__)

#endif  // HARNESS_CHECK_H_
