/*
 * Runs the check macros on throwaway test states and compares what they leave behind: the logged
 * text, the failed flag, and whether the routine was ended. Most tests go through Check, which
 * plays the runner's part for one lambda and returns these results as a CheckRun. The tests of
 * printers that end the routine and of thread cancellation set up their own state, since they need
 * the context or the log sink itself. The helper types at the top supply operands with no printer,
 * a throwing printer or a negative enum value.
 */
#include "harness/check.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/matchers.h"
#include "harness/test_context.h"
#include "log_sink.h"
#include "lone_state.h"

namespace harness::detail {
namespace {

// Can be compared but has no printer, so a failed check shows each side as {?}.
struct Opaque {
  int value;
  bool operator==(const Opaque&) const = default;
};

// A scoped enum does not convert to a number implicitly. The failure text is still expected to
// show the underlying value, sign included: -2.
enum class Level : short { kLow = -2 };

// A value whose printer throws, or, while `ender` is set, ends that routine
// as a printer that checks something of its own might.
struct Unprintable {
  int value;
  bool operator==(const Unprintable&) const = default;
};
// Read by the printer below. While it is null the printer throws; a test that sets it must clear
// it before the context it points to is destroyed.
TestContext* ender = nullptr;
void HarnessPrint(std::string&, const Unprintable&) {
  if (ender != nullptr) ender->Fatal("the printer ended the routine");
  throw std::runtime_error("no text form");
}

// What one run of a check left behind. `ended` tells whether EndRoutine escaped from the check,
// which is separate from `failed`: a failed EXPECT sets only the latter.
struct CheckRun {
  bool failed;
  bool ended;
  std::string message;  // the entry without its indentation and location
};

// Runs `check` against a fresh test context, as the runner would.
CheckRun Check(const std::function<void(TestContext&)>& check) {
  LoneTestState state("TestCheck");
  TestContext t(state);
  bool ended = false;
  try {
    check(t);
  } catch (const EndRoutine&) {
    // Only the harness's own end of the routine is absorbed here. Any other exception escaping a
    // check goes on to the calling test and fails it.
    ended = true;
  }
  // Kept in a named string because std::smatch holds iterators into the text it matched, and
  // match[1] is read after the match.
  const std::string log = state.TakeLog();
  std::smatch match;
  // The dot does not match a newline and regex_match must cover the whole log, so this fits
  // exactly one entry of one line. With several entries, or none, the message stays the whole log,
  // and a surplus entry then shows up as a mismatch.
  static const std::regex kEntry("    check_test\\.cpp:[0-9]+: (.*)\n");
  std::string message = log;
  if (std::regex_match(log, match, kEntry)) message = match[1];
  return {state.Failed(), ended, message};
}

// The expected texts also pin down the printing: a compared string is quoted while an extra one is
// not, and extras follow the operands but are cut from the expression in parentheses. A condition
// wrapped in its own parentheses, such as (n > 1 && n > 5), has no operands to show and reads just
// "false".
TEST(Check, FailedChecksShowBothSides) {
  const int n = 2;
  const std::string name = "abc";
  const std::vector<int> empty;
  struct Case {
    std::function<void(TestContext&)> check;
    std::string message;
  };
  const Case cases[] = {
      {[&](TestContext& t) { HARNESS_EXPECT(t, n == 3); },
       "HARNESS_EXPECT(n == 3): 2 == 3"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n != 2); },
       "HARNESS_EXPECT(n != 2): 2 != 2"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n < 1); },
       "HARNESS_EXPECT(n < 1): 2 < 1"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n <= 1); },
       "HARNESS_EXPECT(n <= 1): 2 <= 1"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n > 2); },
       "HARNESS_EXPECT(n > 2): 2 > 2"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n >= 3); },
       "HARNESS_EXPECT(n >= 3): 2 >= 3"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n + 1 == 2 * 2); },
       "HARNESS_EXPECT(n + 1 == 2 * 2): 3 == 4"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, name == "abd"); },
       "HARNESS_EXPECT(name == \"abd\"): \"abc\" == \"abd\""},
      {[&](TestContext& t) { HARNESS_EXPECT(t, 0.1 + 0.2 == 0.3); },
       "HARNESS_EXPECT(0.1 + 0.2 == 0.3): 0.30000000000000004 == 0.3"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, Level::kLow == Level{1}); },
       "HARNESS_EXPECT(Level::kLow == Level{1}): -2 == 1"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, Opaque{1} == Opaque{2}); },
       "HARNESS_EXPECT(Opaque{1} == Opaque{2}): {?} == {?}"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, !empty.empty()); },
       "HARNESS_EXPECT(!empty.empty()): false"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, (n > 1 && n > 5)); },
       "HARNESS_EXPECT((n > 1 && n > 5)): false"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n == 3, "for", name, 7); },
       "HARNESS_EXPECT(n == 3): 2 == 3 for abc 7"},
      {[&](TestContext& t) { HARNESS_EXPECT(t, empty.size() == 1u); },
       "HARNESS_EXPECT(empty.size() == 1u): 0 == 1"},
  };
  for (const Case& c : cases) {
    const CheckRun run = Check(c.check);
    EXPECT_EQ(run.message, c.message);
    EXPECT_TRUE(run.failed) << c.message;
    // Every case here is an EXPECT, which fails the test but lets the routine go on.
    EXPECT_FALSE(run.ended) << c.message;
  }
}

// Each comparison of a standard string and a string literal holds in the
// check exactly when it does in C++, both ways round.
template <typename S, std::size_t kN>
void ExpectComparedAsWritten(const S& text, const char (&literal)[kN]) {
  // The entries with odd spacing are separate comparisons: text < literal, text <= literal and
  // text > literal, then the same three with the sides swapped. The order must stay that of
  // `checks` below, since the loop pairs the two arrays by index.
  const bool as_written[] = {
      text == literal,
      text != literal,
      text<literal, text <= literal, text>
          literal,
      text >= literal,
      literal == text,
      literal != text,
      literal<text, literal <= text, literal>
          text,
      literal >= text,
  };
  const std::function<void(TestContext&)> checks[] = {
      [&](TestContext& t) { HARNESS_EXPECT(t, text == literal); },
      [&](TestContext& t) { HARNESS_EXPECT(t, text != literal); },
      [&](TestContext& t) { HARNESS_EXPECT(t, text < literal); },
      [&](TestContext& t) { HARNESS_EXPECT(t, text <= literal); },
      [&](TestContext& t) { HARNESS_EXPECT(t, text > literal); },
      [&](TestContext& t) { HARNESS_EXPECT(t, text >= literal); },
      [&](TestContext& t) { HARNESS_EXPECT(t, literal == text); },
      [&](TestContext& t) { HARNESS_EXPECT(t, literal != text); },
      [&](TestContext& t) { HARNESS_EXPECT(t, literal < text); },
      [&](TestContext& t) { HARNESS_EXPECT(t, literal <= text); },
      [&](TestContext& t) { HARNESS_EXPECT(t, literal > text); },
      [&](TestContext& t) { HARNESS_EXPECT(t, literal >= text); },
  };
  for (std::size_t i = 0; i < std::size(checks); ++i) {
    // Check reports failure, so it is negated to get what the comparison yielded inside the macro.
    EXPECT_EQ(!Check(checks[i]).failed, as_written[i])
        << "comparison " << i << " of \"" << std::string_view(text)
        << "\" and \"" << literal << '"';
  }
}

// The texts are smaller than, equal to, shorter than and longer than the literal, so each of the
// twelve comparisons is seen both true and false. Byte 0xff is 255 and sorts after 'a' (97); as a
// signed char it would be -1 and sort before it. The s suffix keeps an embedded null, so "a\0b"s
// has three characters and is greater than "a".
TEST(Check, TextComparedWithALiteralAsWritten) {
  using std::string_literals::operator""s;
  ExpectComparedAsWritten("abc"s, "abd");
  ExpectComparedAsWritten("abc"s, "abc");
  ExpectComparedAsWritten("ab"s, "abc");
  ExpectComparedAsWritten("abc"s, "ab");
  ExpectComparedAsWritten(""s, "");
  ExpectComparedAsWritten(""s, "a");
  ExpectComparedAsWritten("\xff"s, "a");  // bytes compare as unsigned char
  ExpectComparedAsWritten("a\0b"s, "a");  // the string's own size counts
  ExpectComparedAsWritten("a"s, "a\0b");  // the literal ends at its '\0'
  ExpectComparedAsWritten(std::string_view("abc"), "abd");
  ExpectComparedAsWritten(std::string_view("\xff"), "a");
}

// A text type of the user's that looks like a standard string but compares
// in its own way keeps its own comparison.
struct CaselessText {
  using traits_type = std::char_traits<char>;
  using value_type = char;
  std::string text;
  const char* data() const { return text.data(); }
  std::size_t size() const { return text.size(); }
  friend bool operator==(const CaselessText& a, const char* b) {
    const std::string_view other(b);
    if (a.text.size() != other.size()) return false;
    for (std::size_t i = 0; i < other.size(); ++i) {
      // Setting bit 0x20 folds ASCII letters to lower case: 'A' (0x41) and 'a' (0x61) both give
      // 0x61.
      if ((a.text[i] | 0x20) != (other[i] | 0x20)) return false;
    }
    return true;
  }
};

// "ABC" equals "abc" only under the type's own operator. If the macro compared the bytes from
// data() and size() instead, this check would fail.
TEST(Check, AStringLikeTypeKeepsItsOwnComparison) {
  const CaselessText text{"ABC"};
  EXPECT_FALSE(
      Check([&](TestContext& t) { HARNESS_EXPECT(t, text == "abc"); }).failed);
}

TEST(Check, PassingChecksLogNothing) {
  int extras = 0;
  // Counts its own calls. Two of the four checks below use it as an extra, so a total of 2 means
  // one evaluation each, although nothing is printed.
  const auto count = [&] { return ++extras; };
  const CheckRun run = Check([&](TestContext& t) {
    HARNESS_EXPECT(t, 1 + 1 == 2, count());
    HARNESS_EXPECT(t, 2 > 1);
    HARNESS_EXPECT(t, true);
    HARNESS_REQUIRE(t, 3 <= 3, count());
  });
  EXPECT_EQ(run.message, "");
  EXPECT_FALSE(run.failed);
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(extras, 2) << "extra values are evaluated once, pass or fail";
}

// The first check raises left to 1, lowers right to 9 and fails. The second reads 1, which is
// true, and leaves left at 2. Evaluating an operand again to print it would change these totals.
TEST(Check, OperandsAreEvaluatedOnce) {
  int left = 0;
  int right = 10;
  const CheckRun run = Check([&](TestContext& t) {
    HARNESS_EXPECT(t, ++left == --right);
    HARNESS_EXPECT(t, left++);
  });
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 9);
  EXPECT_TRUE(run.failed);
  // The second check passed: left++ yielded 1.
  EXPECT_EQ(run.message, "HARNESS_EXPECT(++left == --right): 1 == 9");
}

TEST(Check, RequireEndsTheRoutine) {
  bool went_on = false;
  const CheckRun run = Check([&](TestContext& t) {
    HARNESS_REQUIRE(t, 1 == 2, "stop");
    // Reached only if the failed REQUIRE returns, so the flag tells an ended routine from one that
    // merely failed.
    went_on = true;
  });
  EXPECT_EQ(run.message, "HARNESS_REQUIRE(1 == 2): 1 == 2 stop");
  EXPECT_TRUE(run.failed);
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(went_on);
}

// When printing fails, the half-built text is discarded and the entry says what the printer threw.
// That entry names all the macro's arguments, extras included, unlike the entry of an ordinary
// failure, which cuts the extras off.
TEST(Check, AThrowingPrinterIsTheCheckFailure) {
  const int n = 2;
  struct Case {
    std::function<void(TestContext&)> check;
    std::string message;
    bool ends;
  };
  const Case cases[] = {
      {[](TestContext& t) {
         HARNESS_EXPECT(t, Unprintable{1} == Unprintable{2});
       },
       "HARNESS_EXPECT(Unprintable{1} == Unprintable{2}): threw "
       "std::runtime_error: no text form",
       false},
      {[](TestContext& t) {
         HARNESS_REQUIRE(t, Unprintable{1} == Unprintable{2});
       },
       "HARNESS_REQUIRE(Unprintable{1} == Unprintable{2}): threw "
       "std::runtime_error: no text form",
       true},
      {[&](TestContext& t) { HARNESS_EXPECT(t, n == 3, Unprintable{1}); },
       "HARNESS_EXPECT(n == 3, Unprintable{1}): threw std::runtime_error: no "
       "text form",
       false},
      {[&](TestContext& t) {
         HARNESS_EXPECT(t, (n > 3), "for", Unprintable{1});
       },
       "HARNESS_EXPECT((n > 3), \"for\", Unprintable{1}): threw "
       "std::runtime_error: no text form",
       false},
      {[](TestContext& t) {
         HARNESS_REQUIRE_THAT(t, Unprintable{1}, Unprintable{2});
       },
       "HARNESS_REQUIRE_THAT(Unprintable{1}, Unprintable{2}): threw "
       "std::runtime_error: no text form",
       true},
  };
  for (const Case& c : cases) {
    bool went_on = false;
    // The outer lambda sets the flag after the macro's own lambda returns, which shows whether
    // control came back to the routine as well as whether EndRoutine was seen.
    const CheckRun run = Check([&](TestContext& t) {
      c.check(t);
      went_on = true;
    });
    EXPECT_EQ(run.message, c.message);
    EXPECT_TRUE(run.failed) << c.message;
    EXPECT_EQ(run.ended, c.ends) << c.message;
    EXPECT_EQ(went_on, !c.ends) << c.message;
  }
}

// The printer's Fatal logs its own entry and throws EndRoutine while the report is being built.
// After a REQUIRE that exception is kept and rethrown, so the log holds one entry. After an EXPECT
// it is dropped, a second entry says so, and the routine goes on.
TEST(Check, APrinterThatEndsTheRoutineEndsItAfterARequireOnly) {
  const std::string kEnded = "the printer ended the routine\n";
  const std::string kWentOn =
      ": a printer ended the routine, which cannot unwind out of a failed "
      "check's report; the routine goes on\n";
  struct Case {
    std::function<void(TestContext&)> check;
    bool ends;
    std::string log;  // the entries without their indentation and location
  };
  const Case cases[] = {
      {[](TestContext& t) {
         HARNESS_REQUIRE(t, Unprintable{1} == Unprintable{2});
       },
       true, kEnded},
      {[](TestContext& t) { HARNESS_REQUIRE_FALSE(t, true, Unprintable{1}); },
       true, kEnded},
      {[](TestContext& t) {
         HARNESS_REQUIRE_THAT(t, Unprintable{1}, Unprintable{2});
       },
       true, kEnded},
      {[](TestContext& t) {
         HARNESS_EXPECT(t, Unprintable{1} == Unprintable{2});
       },
       false,
       kEnded + "HARNESS_EXPECT(Unprintable{1} == Unprintable{2})" + kWentOn},
      {[](TestContext& t) { HARNESS_EXPECT(t, 1 == 2, Unprintable{1}); }, false,
       kEnded + "HARNESS_EXPECT(1 == 2, Unprintable{1})" + kWentOn},
      {[](TestContext& t) {
         HARNESS_EXPECT_THAT(t, Unprintable{1}, Unprintable{2});
       },
       false,
       kEnded + "HARNESS_EXPECT_THAT(Unprintable{1}, Unprintable{2})" +
           kWentOn},
  };
  // Strips the indentation and location from each entry. The first group captures the newline
  // before an entry, and "$1" puts it back so that the entries stay on separate lines.
  static const std::regex kLocation("(^|\n)    check_test\\.cpp:[0-9]+: ");
  for (const Case& c : cases) {
    bool went_on = false;
    LoneTestState state("TestEndingPrinter");
    TestContext t(state);
    // Check is not used here because the printer has to end the routine through the same context
    // that the check reports to.
    ender = &t;
    try {
      c.check(t);
      went_on = true;
    } catch (const EndRoutine&) {
    }
    // Cleared whether or not the check threw, before `t` goes out of scope at the end of this
    // round and leaves the pointer dangling.
    ender = nullptr;
    const std::string log =
        std::regex_replace(state.TakeLog(), kLocation, "$1");
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(state.Failed()) << c.log;
    EXPECT_EQ(went_on, !c.ends) << c.log;
  }
}

// A live log whose every entry is a cancellation point, as a verbose run's
// write to standard output is.
class CancellingSink final : public LogSink {
 public:
  void Add(const LogEntry& entry) override {
    // Stored before the cancellation point, so the entry is kept even if the thread ends on the
    // next line.
    messages.emplace_back(entry.message);
    pthread_testcancel();
  }
  std::vector<std::string> messages;
};

// Shared by the test and the thread it starts. It lives on the test's stack and is read only after
// the join, which orders the thread's writes before those reads.
struct CancelledRun {
  CancellingSink sink;
  bool went_on = false;
};

void* CheckWhileCancelled(void* argument) {
  auto& run = *static_cast<CancelledRun*>(argument);
  LoneTestState state("TestCancelled", &run.sink);
  TestContext t(state);
  // Under the default deferred mode the request stays pending until the next cancellation point,
  // which is the sink's Add, called while the failed check is being reported.
  pthread_cancel(pthread_self());
  // The report disables cancellation while it logs, so the sink's pthread_testcancel does nothing.
  // Otherwise the unwinding would reach a noexcept function and end the process.
  HARNESS_EXPECT(t, 1 == 2);
  run.went_on = true;
  // Cancellation is enabled again by now, so the pending request acts here and the return below is
  // not reached.
  pthread_testcancel();
  return nullptr;
}

TEST(Check, AFailedCheckIsNoCancellationPoint) {
  CancelledRun run;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, &CheckWhileCancelled, &run), 0);
  void* result = nullptr;
  ASSERT_EQ(pthread_join(thread, &result), 0);
  // Shows that the request was only held back, not lost: a normal return would have given a null
  // result.
  EXPECT_EQ(result, PTHREAD_CANCELED);
  EXPECT_TRUE(run.went_on) << "cancelled inside the check";
  // An ASSERT, since the next line reads the first element.
  ASSERT_EQ(run.sink.messages.size(), 1u);
  EXPECT_EQ(run.sink.messages[0], "HARNESS_EXPECT(1 == 2): 1 == 2\n");
}

}  // namespace
}  // namespace harness::detail
