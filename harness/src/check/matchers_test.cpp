/*
 * Exercises the matchers directly, through Matches for their verdicts and through Describe for
 * their wording. Describe joins the text for a match and the text for its negation with " / ", so
 * one string comparison covers both.
 */
#include "harness/matchers.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace harness {
namespace {

template <typename M>
std::string Describe(const M& matcher) {
  std::string out;
  matcher.DescribeTo(out);
  out.append(" / ");
  matcher.DescribeNegationTo(out);
  return out;
}

TEST(Matchers, Text) {
  const std::string text = "hello world";
  EXPECT_TRUE(Contains("lo w").Matches(text));
  EXPECT_FALSE(Contains("word").Matches(text));
  // A default string_view has a null data pointer, and the empty string must still be found in it.
  EXPECT_TRUE(Contains(std::string("")).Matches(std::string_view()));
  // A null C string has to be accepted as a text that lacks the needle.
  EXPECT_FALSE(Contains("x").Matches(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(StartsWith("hello").Matches(text));
  EXPECT_FALSE(StartsWith("hello world!").Matches(text));
  EXPECT_TRUE(EndsWith("world").Matches("hello world"));
  EXPECT_FALSE(EndsWith("hello").Matches(text));
  EXPECT_TRUE(MatchesRegex("h.*d").Matches(text));
  EXPECT_FALSE(MatchesRegex("hel+o").Matches(text));  // not the whole
  EXPECT_TRUE(ContainsRegex("w.r").Matches(text));
  // Pattern and text are the same character, so a literal search would succeed; the false comes
  // from the failed compilation.
  EXPECT_FALSE(ContainsRegex("(").Matches("("));  // does not compile
  // Both halves carry RE2's own error message, so this expectation depends on the library's
  // wording.
  EXPECT_EQ(Describe(ContainsRegex("(")),
            "contains regex \"(\" (which does not compile: missing ): () / "
            "does not contain regex \"(\" (which does not compile: missing "
            "): ()");
}

TEST(Matchers, Ranges) {
  const std::vector<int> v = {3, 1, 2};
  const std::list<std::string> words = {"a", "b"};
  EXPECT_TRUE(ElementsAre(3, 1, 2).Matches(v));
  EXPECT_FALSE(ElementsAre(1, 2, 3).Matches(v));
  // A matching prefix is not enough: the third element has no matcher.
  EXPECT_FALSE(ElementsAre(3, 1).Matches(v));
  EXPECT_TRUE(ElementsAre().Matches(std::vector<int>()));
  EXPECT_TRUE(ElementsAre("a", StartsWith("b")).Matches(words));
  EXPECT_TRUE(UnorderedElementsAre(1, 2, 3).Matches(v));
  // Two matchers compete for the single 1, and the 2 fits none of them.
  EXPECT_FALSE(UnorderedElementsAre(1, 1, 3).Matches(v));
  // A greedy pairing gives the first matcher 1 and leaves 2 without one.
  EXPECT_TRUE(UnorderedElementsAre(Not(3), 1).Matches(std::vector<int>{1, 2}));
  // On a range of numbers Contains looks for an element, not for a substring as in the text test.
  EXPECT_TRUE(Contains(2).Matches(v));
  EXPECT_FALSE(Contains(7).Matches(v));
  EXPECT_TRUE(Contains(Not(3)).Matches(v));
  EXPECT_TRUE(SizeIs(3).Matches(v));
  // The size may be given as a matcher instead of a number.
  EXPECT_TRUE(SizeIs(Not(0)).Matches(words));
  EXPECT_TRUE(IsEmpty().Matches(std::string()));
  EXPECT_FALSE(IsEmpty().Matches(v));
}

TEST(Matchers, Combined) {
  EXPECT_TRUE(AllOf(StartsWith("a"), EndsWith("z")).Matches("abcz"));
  EXPECT_FALSE(AllOf(StartsWith("a"), EndsWith("z")).Matches("abc"));
  // Plain values stand for equality with them, so they can be mixed with matchers.
  EXPECT_TRUE(AnyOf(1, 2, 3).Matches(2));
  EXPECT_FALSE(AnyOf(1, 2, 3).Matches(4));
  EXPECT_TRUE(Not(Equals(1)).Matches(2));
  // Without parts, AllOf has nothing to fail and AnyOf has nothing to succeed.
  EXPECT_TRUE(AllOf().Matches(0));
  EXPECT_FALSE(AnyOf().Matches(0));
}

TEST(Matchers, Describe) {
  struct Case {
    std::string described;
    std::string want;
  };
  // The rows fix the nesting rule: a matcher inside another is put in parentheses, a plain value
  // stands bare. Text is quoted with its line break escaped, and Not swaps the two descriptions of
  // the matcher it holds.
  const Case cases[] = {
      {Describe(Equals(3)), "equals 3 / does not equal 3"},
      {Describe(Contains(std::string("word"))),
       "contains \"word\" / does not contain \"word\""},
      {Describe(StartsWith("a\n")),
       "starts with \"a\\n\" / does not start with \"a\\n\""},
      {Describe(ElementsAre(1, Not(2))),
       "has elements {1, (does not equal 2)} / does not have elements {1, "
       "(does not equal 2)}"},
      {Describe(UnorderedElementsAre(1)),
       "has elements in any order {1} / does not have elements in any order "
       "{1}"},
      {Describe(SizeIs(2)), "has size 2 / does not have size 2"},
      {Describe(AllOf(1, 2)), "1 and 2 / is not all of 1 and 2"},
      {Describe(AnyOf(1, StartsWith("x"))),
       "1 or (starts with \"x\") / is none of 1 or (starts with \"x\")"},
      {Describe(Not(Contains(std::string("x")))),
       "does not contain \"x\" / contains \"x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.described, c.want);
}

}  // namespace
}  // namespace harness
