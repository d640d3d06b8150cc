// The check forms beside the plain comparison, each failing once and passing
// once: negation, commas in the expression, exceptions, matchers,
// approximate values, scopes and helpers that point at their callers. Each
// check takes one line: compilers disagree on the line of a macro call that
// spans several.
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// Throws for everything but "--help", with the flag at the end of the message: "--x" gives "No
// such argument: --x".
int ParseFlag(const std::string& flag) {
  if (flag != "--help") throw std::logic_error("No such argument: " + flag);
  return 0;
}

// readme-begin helper-location
void ExpectEven(harness::TestContext& t, int n,
                harness::Location caller = harness::Location::Here()) {
  // Needs a name: an unnamed result would be destroyed at the end of this statement, before the
  // check below runs.
  auto scope = harness::CalledFrom(t, caller);
  HARNESS_EXPECT(t, n % 2 == 0, "for", n);
}
// readme-end helper-location

void ExpectAllEven(harness::TestContext& t, const std::vector<int>& numbers,
                   harness::Location caller = harness::Location::Here()) {
  auto scope = harness::CalledFrom(t, caller);
  // Passes no location, so ExpectEven's default stands for this call, while the scope above holds
  // the call of ExpectAllEven.
  for (int n : numbers) ExpectEven(t, n);
}

}  // namespace

HARNESS_TEST_CASE(TestNegatedAndCommas) {
  const int a = 2;
  const std::vector<int> v = {1, 2};
  HARNESS_EXPECT_FALSE(t, a == 2);
  HARNESS_EXPECT_FALSE(t, a == 3);  // passes
  HARNESS_EXPECT_FALSE(t, a > 1, "extra", a);
  HARNESS_EXPECT(t, v.size() == std::vector<int>{1, 2, 3}.size());
  HARNESS_EXPECT(t, v == std::vector<int>{1, 2});  // passes
  // The preprocessor splits macro arguments even at commas inside <> and {}, so those of this
  // expression reach the macro just as the ones before "row" and 17 do. The check fails: the map
  // has one entry.
  HARNESS_EXPECT(t, std::map<int, int>{{1, 2}}.size() == 2u, "row", 17);
  int evaluated = 0;
  // The increment lets the log entry below show whether a passing check evaluates its extra
  // values.
  HARNESS_EXPECT(t, a == 2, ++evaluated);
  t.Log("extra values evaluated", evaluated, "time(s) by a passing check");
}

HARNESS_TEST_CASE(TestValues) {
  const std::string empty;
  const std::string blank = " ";
  HARNESS_EXPECT(t, empty == blank);
  HARNESS_EXPECT(t, 'a' == '\n');
  const std::vector<std::string> got = {"a", "b"};
  HARNESS_EXPECT(t, got == std::vector<std::string>{"a", "c"});
  const std::optional<int> none;
  HARNESS_EXPECT(t, none == std::optional<int>(3));
  std::vector<int> many(10000, 7);
  HARNESS_EXPECT(t, many.empty(), "for", many);
  HARNESS_EXPECT(t, many == std::vector<int>{});
  const std::string report = "total: 3\nfailed: 1\nskipped: 0\n";
  HARNESS_EXPECT(t, report == "total: 3\nfailed: 0\nskipped: 0\n");
}

HARNESS_TEST_CASE(TestExceptions) {
  std::vector<int> v(3);
  HARNESS_EXPECT_THROWS(t, v.at(1), std::out_of_range);
  HARNESS_EXPECT_THROWS(t, v.at(7), std::out_of_range);  // passes
  HARNESS_EXPECT_THROWS(t, v.at(7), std::logic_error);   // a base: passes
  // Fails, unlike the check above: ParseFlag throws std::logic_error, the base of
  // std::out_of_range, and a base object is not caught as the derived type.
  HARNESS_EXPECT_THROWS(t, ParseFlag("--x"), std::out_of_range);
  HARNESS_EXPECT_THROWS_WITH(t, ParseFlag("--x"), std::logic_error, "--x");
  HARNESS_EXPECT_THROWS_WITH(t, ParseFlag("--x"), std::logic_error, "--y");
  const auto no_flag = harness::StartsWith("No such flag");
  HARNESS_EXPECT_THROWS_WITH(t, ParseFlag("--x"), std::logic_error, no_flag);
  HARNESS_EXPECT_NO_THROW(t, ParseFlag("--help"));
  HARNESS_EXPECT_NO_THROW(t, ParseFlag("--nope"));
  // The exception leaves the left operand, so there is no value to compare with 0.
  HARNESS_EXPECT(t, ParseFlag("--nope") == 0);
  t.Log("the test goes on after each");
}

HARNESS_TEST_CASE(TestThrowingRequire) {
  HARNESS_REQUIRE(t, ParseFlag("--nope") == 0);
  t.Log("never logged");
}

HARNESS_TEST_CASE(TestFailNowInsideThrows) {
  // Fatal ends the test from inside the statement; the check must neither take that for the
  // expected std::exception nor carry on to the log.
  HARNESS_EXPECT_THROWS(t, t.Fatal("ended inside the check"), std::exception);
  t.Log("never logged");
}

HARNESS_TEST_CASE(TestMatchers) {
  const std::string greeting = "hello world";
  const std::vector<int> ids = {3, 1, 2};
  HARNESS_EXPECT_THAT(t, greeting, harness::Contains("word"));
  HARNESS_EXPECT_THAT(t, greeting, harness::Contains("world"));  // passes
  HARNESS_EXPECT_THAT(t, greeting, harness::StartsWith("Hello"));
  HARNESS_EXPECT_THAT(t, greeting, harness::EndsWith("world"));  // passes
  // Fails because the pattern has to cover the whole text and " world" is left over; ContainsRegex
  // below is content with "wor".
  HARNESS_EXPECT_THAT(t, greeting, harness::MatchesRegex("hel+o"));
  HARNESS_EXPECT_THAT(t, greeting, harness::ContainsRegex("w.r"));  // passes
  HARNESS_EXPECT_THAT(t, ids, harness::ElementsAre(1, 2, 3));
  HARNESS_EXPECT_THAT(t, ids, harness::UnorderedElementsAre(1, 2, 3));
  // 1 is wanted twice but ids holds it once, and 2 goes unmatched. The check above passes, since
  // order does not count.
  HARNESS_EXPECT_THAT(t, ids, harness::UnorderedElementsAre(1, 1, 3));
  HARNESS_EXPECT_THAT(t, ids, harness::Contains(harness::Not(3)));  // passes
  HARNESS_EXPECT_THAT(t, ids, harness::SizeIs(2));
  HARNESS_EXPECT_THAT(t, ids, harness::Not(harness::IsEmpty()));  // passes
  // The prefix holds, but "hello world" has 11 characters, so the second part fails.
  const auto hello5 =
      harness::AllOf(harness::StartsWith("hello"), harness::SizeIs(5));
  HARNESS_EXPECT_THAT(t, greeting, hello5);
  const auto bye_moon =
      harness::AnyOf(harness::StartsWith("bye"), harness::EndsWith("moon"));
  HARNESS_EXPECT_THAT(t, greeting, bye_moon);
  HARNESS_EXPECT_THAT(t, 7, 8);
}

HARNESS_TEST_CASE(TestApproximate) {
  const double x = 0.1 + 0.2;
  HARNESS_EXPECT(t, x == harness::Near(0.3, 1e-12));  // passes
  // 0.1 + 0.2 is the double just above 0.3, about 5.6e-17 away: more than this 1e-17, yet a single
  // step for WithinUlps below.
  HARNESS_EXPECT(t, x == harness::Near(0.3, 1e-17));
  HARNESS_EXPECT(t, x == harness::WithinRel(0.3, 1e-9));  // passes
  HARNESS_EXPECT(t, 0.31 == harness::WithinRel(0.3, 1e-9));
  HARNESS_EXPECT(t, x == harness::WithinUlps(0.3, 1));  // passes
  HARNESS_EXPECT(t, 1.0f / 3 == harness::WithinUlps(0.3333f, 2));
  HARNESS_EXPECT(t, 1.0L / 3 == harness::Near(0.3333L, 1e-5L));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  HARNESS_EXPECT(t, nan == harness::Near(nan, 1.0));
  HARNESS_EXPECT(t, inf == harness::Near(inf, 0.0));  // passes
  // A bare |a - b| <= tolerance would hold here, infinity against infinity, and would fail above,
  // where inf - inf is NaN.
  HARNESS_EXPECT(t, -inf == harness::Near(inf, inf));
  HARNESS_EXPECT_THAT(t, x, harness::Near(0.5, 0.01));
}

// readme-begin scope
HARNESS_TEST_CASE(TestScopes) {
  const std::vector<std::string> inputs = {"1+1", "2*3"};
  for (std::size_t row = 0; row < inputs.size(); ++row) {
    // Destroyed at the end of each pass, so row 0's values are gone when row 1 fails. Both inputs
    // have 3 characters, so both rows fail.
    auto scope = harness::Scope(t, "row", row, "input", inputs[row]);
    HARNESS_EXPECT(t, inputs[row].size() == 4u);
  }
}
// readme-end scope

HARNESS_TEST_CASE(TestNestedScopes) {
  auto outer = harness::Scope(t, "outer", 1);
  {
    // Lives until the inner brace closes, so the last error below has only the outer scope.
    auto inner = harness::Scope(t, "inner", 2);
    t.Error("an error in two scopes");
    t.Run("sub", [](harness::TestContext& sub) {
      sub.Error("a subtest shows none of its parent's scopes");
    });
  }
  t.Error("an error in the outer scope");
  t.Log("a log entry shows no scope");
}

HARNESS_TEST_CASE(TestHelperLocations) {
  ExpectEven(t, 3);
  // 2 passes and 5 fails, two helpers deep.
  ExpectAllEven(t, {2, 5});
}
