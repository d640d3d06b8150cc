// Every macro of check.h, with operands of the kinds checks compare, under
// the strict warnings of strict_headers.sh.
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/check.h"
#include "harness/test_context.h"

namespace {

// A type without a text form: a failed check prints it as {?}.
struct Opaque {
  // Only == is defined, so a check can compare two of these but has no operator to print them
  // with.
  int value;
  bool operator==(const Opaque& other) const { return value == other.value; }
};

// An aggregate, so that the end of UsesCheck can split it into the bindings count and rest.
struct Parsed {
  int count;
  std::string rest;
};

// Gives the throwing checks both outcomes: empty text throws invalid_argument, and other text
// returns its length, so "xy" gives 2.
int Parse(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("empty");
  return static_cast<int>(text.size());
}

}  // namespace

void UsesCheck(harness::TestContext& t) {
  const int i = 3;
  const unsigned u = 3;
  const float f = 0.5f;
  const double d = 0.25;
  const std::vector<int> v = {1, 2, 3};
  const std::string s = "text";
  // Views the characters of s without owning them, so s has to outlive it.
  const std::string_view view = s;
  const char* c_string = "text";
  const int* pointer = &i;
  HARNESS_EXPECT(t, i == 3);
  HARNESS_EXPECT(t, u == 3u);
  HARNESS_EXPECT(t, i != 4);
  HARNESS_EXPECT(t, i < 4);
  HARNESS_EXPECT(t, i <= 3);
  HARNESS_EXPECT(t, i > 2);
  HARNESS_EXPECT(t, i >= 3);
  HARNESS_EXPECT(t, f == 0.5f);
  HARNESS_EXPECT(t, f < 1);
  HARNESS_EXPECT(t, d > f);
  // The literal is a signed int and size() is unsigned. Once a template takes the 3 as a plain int
  // parameter, comparing the two can draw a sign warning, which the next line avoids by using
  // std::size_t on both sides.
  HARNESS_EXPECT(t, v.size() == 3);
  HARNESS_EXPECT(t, v.size() == std::size_t{3});
  HARNESS_EXPECT(t, s == "text");
  HARNESS_EXPECT(t, view == s);
  HARNESS_EXPECT(t, c_string != nullptr);
  HARNESS_EXPECT(t, pointer == &i);
  HARNESS_EXPECT(t, Opaque{1} == Opaque{1});
  HARNESS_EXPECT(t, !v.empty());
  // The extra parentheses make the whole && one operand, so that the check sees a single bool.
  HARNESS_EXPECT(t, (i == 3 && u == 3));
  HARNESS_EXPECT(t, i == 3, "with", s, "and", d);
  HARNESS_REQUIRE(t, i == 3);
  HARNESS_REQUIRE(t, !s.empty(), "for", s);
  // The preprocessor does not treat braces as grouping, so it splits this condition at the commas
  // inside {1, 2, 3}. The macro still has to tell the condition from the message that follows it.
  HARNESS_EXPECT(t, v == std::vector<int>{1, 2, 3}, "row", i);
  HARNESS_EXPECT(t, std::map<int, int>{{1, 2}}.size() == 1);
  HARNESS_EXPECT_FALSE(t, i == 4);
  HARNESS_EXPECT_FALSE(t, s.empty(), "for", s);
  HARNESS_REQUIRE_FALSE(t, f > 1);
  HARNESS_EXPECT_THAT(t, i, 3);
  HARNESS_REQUIRE_THAT(t, u, 3u);
  HARNESS_EXPECT_THROWS(t, Parse(""), std::invalid_argument);
  // The exception thrown is invalid_argument, which derives from logic_error and so from
  // exception: naming a base class is enough.
  HARNESS_REQUIRE_THROWS(t, Parse(""), std::exception);
  HARNESS_EXPECT_THROWS_WITH(t, Parse(""), std::invalid_argument, "empty");
  // The expected text is only part of the message, as "mp" lies inside "empty".
  HARNESS_REQUIRE_THROWS_WITH(t, Parse(""), std::logic_error, "mp");
  HARNESS_EXPECT_NO_THROW(t, Parse("x"));
  HARNESS_REQUIRE_NO_THROW(t, Parse("xy"));
  // Names bound by a structured binding, which a lambda could not capture
  // under every compiler.
  const auto [count, rest] = Parsed{2, "xy"};
  HARNESS_EXPECT(t, count == 2, "in", rest);
  HARNESS_REQUIRE(t, rest == "xy");
  HARNESS_EXPECT_THAT(t, count, 2);
  HARNESS_EXPECT_NO_THROW(t, Parse(rest));
}
