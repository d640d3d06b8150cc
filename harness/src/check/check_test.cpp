#include "harness/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "harness/test_context.h"
#include "lone_state.h"

namespace harness::detail {
namespace {

struct Opaque {
  int value;
  bool operator==(const Opaque&) const = default;
};

enum class Level : short { kLow = -2 };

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
    ended = true;
  }
  const std::string log = state.TakeLog();
  std::smatch match;
  static const std::regex kEntry("    check_test\\.cpp:[0-9]+: (.*)\n");
  std::string message = log;
  if (std::regex_match(log, match, kEntry)) message = match[1];
  return {state.Failed(), ended, message};
}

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
    EXPECT_FALSE(run.ended) << c.message;
  }
}

TEST(Check, PassingChecksLogNothing) {
  int extras = 0;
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
    went_on = true;
  });
  EXPECT_EQ(run.message, "HARNESS_REQUIRE(1 == 2): 1 == 2 stop");
  EXPECT_TRUE(run.failed);
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(went_on);
}

}  // namespace
}  // namespace harness::detail
