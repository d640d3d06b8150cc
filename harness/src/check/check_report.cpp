// The failure paths of the checks: everything a failed check prints is
// built here, out of line, so that a passing check costs a compare and a
// branch.
//
// The paths a check calls from inside its try block throw nothing: each
// builds its entry under Guarded, which handles what escapes the way the
// check's own handler would. What must still unwind the routine is kept for
// a REQUIRE's EndAfterFailedCheck, and dropped after an EXPECT (Drop).
#include <cxxabi.h>
#include <pthread.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "check_text.h"
#include "exception_text.h"
#include "harness/check.h"
#include "run_state.h"

namespace harness::detail {
namespace {

// "HARNESS_EXPECT(<expression>): "
std::string EntryStart(const CheckSite& site, int extras) {
  std::string text = site.macro;
  text.push_back('(');
  text.append(CheckedExpression(site.arguments, extras));
  text.append("): ");
  return text;
}

int ExtraCount(const Extras* extras) {
  return extras != nullptr ? extras->count : 0;
}

void AppendExtras(std::string& text, const Extras* extras) {
  for (int i = 0; i < ExtraCount(extras); ++i) {
    text.push_back(' ');
    extras->values[i].print(text, extras->values[i].value);
  }
}

// "<macro>(<expression>): <lhs> <op> <rhs> <extras...>"
std::string ComparisonText(const CheckSite& site, CompareOp op,
                           PrintedValue lhs, PrintedValue rhs,
                           const Extras* extras) {
  std::string text = EntryStart(site, ExtraCount(extras));
  lhs.print(text, lhs.value);
  text.push_back(' ');
  text.append(OperatorText(op));
  text.push_back(' ');
  rhs.print(text, rhs.value);
  AppendExtras(text, extras);
  return text;
}

void Fail(Context& context, const CheckSite& site, const std::string& text) {
  context.Error(Located(text, site.file, site.line));
}

// What a failed REQUIRE's report on this thread let through, for its
// EndAfterFailedCheck to rethrow.
thread_local std::exception_ptr kept_exception;

// After an EXPECT nothing rethrows what its report let through: the
// routine goes on, and is failed in any case. An end of the routine is
// reported, since the routine does not end where it asked to; the harness
// also says, once the routine returns, that its end was not let through.
void Drop(Context& context, const CheckSite& site) noexcept {
  try {
    try {
      throw;
    } catch (const EndRoutine&) {
      Fail(context, site,
           EntryStart(site, 0) +
               "a printer ended the routine, which cannot unwind out of a "
               "failed check's report; the routine goes on");
    }
  } catch (...) {
    try {
      context.Fail();
    } catch (...) {
      // Nothing is left to report the failure with.
    }
  }
}

// Keeps the thread from acting on a cancellation inside a function that
// throws nothing, where the unwinding would end the process.
class CancellationDeferred {
 public:
  CancellationDeferred() {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_);
  }
  ~CancellationDeferred() { pthread_setcancelstate(old_, nullptr); }
  CancellationDeferred(const CancellationDeferred&) = delete;
  CancellationDeferred& operator=(const CancellationDeferred&) = delete;

 private:
  int old_ = 0;
};

// Runs `report`, which logs a check's entry. An exception from it (a
// printer's, mostly) is what an exception from the check's expression would
// be: the check's failure, "threw <type>: <what()>". What that handling
// rethrows, the harness's end of the routine or an exception while the
// failure is reported, is kept for a REQUIRE and dropped after an EXPECT.
template <typename Report>
void Guarded(Context& context, const CheckSite& site,
             const Report& report) noexcept {
  const CancellationDeferred deferred;
  try {
    report();
  } catch (...) {
    try {
      ReportEscapedException(context, site);
    } catch (abi::__forced_unwind&) {
      // Only a printer that ends its thread gets here, cancellation being
      // deferred: that unwinding cannot be kept, and cannot pass a function
      // that throws nothing.
      std::terminate();
    } catch (...) {
      if (site.ends) {
        kept_exception = std::current_exception();
      } else {
        Drop(context, site);
      }
    }
  }
}

}  // namespace

void ReportFailedTruth(Context& context, const CheckSite& site,
                       const Extras* extras) noexcept {
  Guarded(context, site, [&] {
    std::string text = EntryStart(site, ExtraCount(extras));
    text.append(site.negated ? "true" : "false");
    AppendExtras(text, extras);
    Fail(context, site, text);
  });
}

void ReportFailedComparison(Context& context, const CheckSite& site,
                            CompareOp op, PrintedValue lhs, PrintedValue rhs,
                            const Extras* extras) noexcept {
  Guarded(context, site, [&] {
    Fail(context, site, ComparisonText(site, op, lhs, rhs, extras));
  });
}

void ReportFailedApprox(Context& context, const CheckSite& site, CompareOp op,
                        PrintedValue lhs, PrintedValue rhs, PrintedValue off,
                        const Extras* extras) noexcept {
  Guarded(context, site, [&] {
    std::string text = ComparisonText(site, op, lhs, rhs, extras);
    text.append("\n(off by ");
    off.print(text, off.value);
    text.push_back(')');
    Fail(context, site, text);
  });
}

void ReportFailedTextComparison(Context& context, const CheckSite& site,
                                CompareOp op, Text lhs_text, Text rhs_text,
                                const Extras* extras) noexcept {
  Guarded(context, site, [&] {
    const std::string_view lhs = lhs_text;
    const std::string_view rhs = rhs_text;
    // A diff shows how two texts differ, which only a failed equality (or a
    // negated inequality) claims.
    const bool claims_equal = (op == CompareOp::kEq) != site.negated;
    const bool multi_line = lhs.find('\n') != std::string_view::npos ||
                            rhs.find('\n') != std::string_view::npos;
    if (!claims_equal || lhs == rhs || !multi_line) {
      Fail(context, site,
           ComparisonText(site, op, CheckValueOf(lhs), CheckValueOf(rhs),
                          extras));
      return;
    }
    std::string text = EntryStart(site, ExtraCount(extras));
    text.append("the texts differ (- left, + right)");
    AppendExtras(text, extras);
    text.push_back('\n');
    AppendLineDiff(text, lhs, rhs);
    Fail(context, site, text);
  });
}

void ReportEscapedException(Context& context, const CheckSite& site) {
  try {
    throw;
  } catch (const EndRoutine&) {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    Fail(context, site,
         EntryStart(site, 0) + "threw " + DescribeCurrentException());
  }
}

void ReportFailedMatch(Context& context, const CheckSite& site,
                       PrintedValue value, DescribedMatcher matcher) noexcept {
  Guarded(context, site, [&] {
    std::string text = EntryStart(site, 0);
    value.print(text, value.value);
    text.push_back(' ');
    matcher.describe_negation(text, matcher.matcher);
    Fail(context, site, text);
  });
}

void ReportThrewNothing(Context& context, const CheckSite& site) {
  Fail(context, site, EntryStart(site, 0) + "threw nothing");
}

void ReportThrownMessage(Context& context, const CheckSite& site,
                         DescribedMatcher matcher) {
  std::string text = EntryStart(site, 0);
  text.append("threw ");
  text.append(DescribeCurrentException());
  text.append(", whose message ");
  matcher.describe_negation(text, matcher.matcher);
  Fail(context, site, text);
}

bool TextContains(Text text, Text part) {
  return std::string_view(text).find(std::string_view(part)) !=
         std::string_view::npos;
}

void EndAfterFailedCheck(Context& context) {
  if (kept_exception != nullptr) {
    std::rethrow_exception(std::exchange(kept_exception, nullptr));
  }
  context.FailNow();
}

}  // namespace harness::detail
