// Every matcher of matchers.h, composed and in the checks that take them,
// under the strict warnings of strict_headers.sh.
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/check.h"
#include "harness/matchers.h"
#include "harness/test_context.h"

namespace {

// A matcher of the user's own.
class IsEven {
 public:
  // Comparing the remainder with 0 holds for negative numbers too: -3 % 2 is -1, so a test against
  // 1 would take -3 for even.
  bool Matches(int n) const { return n % 2 == 0; }
  void DescribeTo(std::string& out) const { out.append("is even"); }
  void DescribeNegationTo(std::string& out) const { out.append("is odd"); }
};

}  // namespace

void UsesMatchers(harness::TestContext& t) {
  const std::string s = "hello world";
  const std::vector<int> v = {3, 1, 2};
  const std::list<std::string> words = {"a", "b"};
  // Unsigned, as 0u is below, so that a comparison with a container's unsigned size does not mix
  // signedness and draw a warning.
  const unsigned three = 3;
  HARNESS_EXPECT_THAT(t, s, harness::Equals(std::string("hello world")));
  HARNESS_EXPECT_THAT(t, s, harness::Contains("lo w"));
  HARNESS_EXPECT_THAT(t, v, harness::Contains(2));
  // A matcher stands where the line above has a plain value, so both forms of element are
  // compiled.
  HARNESS_EXPECT_THAT(t, v, harness::Contains(harness::Not(7)));
  HARNESS_EXPECT_THAT(t, s, harness::StartsWith("hello"));
  HARNESS_EXPECT_THAT(t, s, harness::EndsWith("world"));
  HARNESS_EXPECT_THAT(t, s, harness::MatchesRegex("h.*d"));
  HARNESS_EXPECT_THAT(t, s, harness::ContainsRegex("o w"));
  // Elements are given in the vector's own order, 3, 1, 2, and a matcher may stand among plain
  // values: the last element, 2, is even.
  HARNESS_EXPECT_THAT(t, v, harness::ElementsAre(3, 1, IsEven()));
  HARNESS_EXPECT_THAT(t, words, harness::ElementsAre("a", "b"));
  HARNESS_EXPECT_THAT(t, v, harness::UnorderedElementsAre(1, 2, 3));
  HARNESS_EXPECT_THAT(t, v, harness::SizeIs(three));
  HARNESS_EXPECT_THAT(t, v, harness::SizeIs(harness::Not(0u)));
  HARNESS_EXPECT_THAT(t, words, harness::Not(harness::IsEmpty()));
  HARNESS_EXPECT_THAT(
      t, s, harness::AllOf(harness::StartsWith("h"), harness::EndsWith("d")));
  // 2 differs from 1, so it is the IsEven alternative that holds.
  HARNESS_EXPECT_THAT(t, 2, harness::AnyOf(1, IsEven()));
  HARNESS_REQUIRE_THAT(t, 4, IsEven());
  HARNESS_EXPECT_THROWS_WITH(t, throw std::runtime_error("boom"),
                             std::runtime_error, harness::EndsWith("om"));
}
