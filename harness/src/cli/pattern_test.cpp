// Tests for name patterns: where a pattern splits, which names it selects,
// and the message for each kind of invalid element.
#include "pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {
namespace {

using Split = std::vector<std::vector<std::string>>;

// SplitPattern scans once from left to right, so each row can be traced by hand. In "A/B|C/D/E"
// the first '/' stores "A", the '|' stores "B" and opens a second alternative, and the end of the
// text stores "E". Elements have to come out as typed, except for white space, because RE2
// compiles them next.
TEST(SplitPatternTest, SplitsOnlyAtSeparatorsOutsideSyntax) {
  struct Case {
    std::string_view pattern;
    Split want;
  };
  // Two rows are easy to misread. In "[[:]/b" the search for ":]" starts after the colon, finds
  // none, and so the first ']' closes the class and the '/' splits. In "(a[)]|b)|c" the ')' inside
  // the class leaves the depth at 1, so only the second '|' separates.
  const Case cases[] = {
      {"", {{""}}},
      {"TestFoo", {{"TestFoo"}}},
      {"A|B", {{"A"}, {"B"}}},
      {"A/B", {{"A", "B"}}},
      {"A/B|C/D/E", {{"A", "B"}, {"C", "D", "E"}}},
      // Brackets: separators inside are members of the class.
      {"[|/]x|y", {{"[|/]x"}, {"y"}}},
      {"[]|]|b", {{"[]|]"}, {"b"}}},
      {"[^]/]/b", {{"[^]/]", "b"}}},
      {"[\\]|]|b", {{"[\\]|]"}, {"b"}}},
      {"[[:alpha:]/]|b", {{"[[:alpha:]/]"}, {"b"}}},
      {"[[:]/b", {{"[[:]", "b"}}},
      {"[a|b", {{"[a|b"}}},
      // Backslashes: the pair stays as written.
      {"a\\|b", {{"a\\|b"}}},
      {"a\\/b/c", {{"a\\/b", "c"}}},
      {"a\\\\|b", {{"a\\\\"}, {"b"}}},
      {"a\\", {{"a\\"}}},
      // Parentheses, nested and mixed with brackets.
      {"(a|b)/c", {{"(a|b)", "c"}}},
      {"((a|b)/c)|d", {{"((a|b)/c)"}, {"d"}}},
      {"(a[)]|b)|c", {{"(a[)]|b)"}, {"c"}}},
      {"(a|b", {{"(a|b"}}},
      {"a)|b", {{"a)"}, {"b"}}},
      // White space reads as an underscore, escaped or not.
      {"Test One\tTwo", {{"Test_One_Two"}}},
      {"a b|c\nd/e\rf\vg\fh", {{"a_b"}, {"c_d", "e_f_g_h"}}},
      {"a\\ b", {{"a\\_b"}}},
      {"[ ]", {{"[_]"}}},
      // Empty alternatives and elements are kept.
      {"a||b", {{"a"}, {""}, {"b"}}},
      {"a|", {{"a"}, {""}}},
      {"|", {{""}, {""}}},
      {"a/", {{"a", ""}}},
      {"/a", {{"", "a"}}},
  };
  for (const Case& c : cases) {
    // Compares the nested vectors whole, so empty strings count. An empty pattern has to give one
    // alternative holding one empty element, since NarrowPattern takes the front element of every
    // alternative without a check.
    EXPECT_EQ(SplitPattern(c.pattern), c.want) << "pattern: " << c.pattern;
  }
}

// Selects matches a name of one level, so just the first element of each alternative is compared.
// "Alpha/Beta" therefore selects "TestAlpha" on "Alpha" alone, with a partial match, and rejects
// "TestBeta" although its second element would fit.
TEST(NameFilterTest, SelectsByFirstElementOfSomeAlternative) {
  struct Case {
    std::string_view pattern;
    std::string_view name;
    bool want;
  };
  // "Test One" is compiled as "Test_One", so a name with a real space is not selected. "Nothing|"
  // ends in an empty alternative, which matches any name. In "^Test..$" the first dot takes both
  // bytes of the last character and leaves none for the second.
  const Case cases[] = {
      {"Foo", "TestFoo", true},
      {"Foo", "TestFooBar", true},
      {"Foo", "TestBar", false},
      {"^Foo", "TestFoo", false},
      {"^Test", "TestFoo", true},
      {"Foo$", "TestFooBar", false},
      {"^TestFoo$", "TestFoo", true},
      {"^TestFoo$", "TestFooX", false},
      {"NoInline$", "BenchmarkGenericNoInline", true},
      {"NoInline$", "BenchmarkNoInlineGeneric", false},
      {"foo", "TestFoo", false},
      {"(?i)foo", "TestFoo", true},
      {"Alpha|Beta", "TestBeta", true},
      {"Alpha|Beta", "TestGamma", false},
      {"^(Alpha|Beta)$", "Beta", true},
      {"Alpha/Beta", "TestAlpha", true},
      {"Alpha/Beta", "TestBeta", false},
      {"Gamma/x|Beta/y", "TestBeta", true},
      {"x\\|y", "x|y", true},
      {"x\\|y", "y", false},
      {"^Test[^/]*$", "TestFoo", true},
      {"Test One", "Test_One", true},
      {"Test One", "Test One", false},
      {"", "TestAnything", true},
      {"a||b", "TestAnything", true},
      {"Nothing|", "TestAnything", true},
      // The dot takes a whole UTF-8 character, not one byte of it.
      {"^Tést.$", "Téstä", true},
      {"^Test..$", "Testä", false},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<NameFilter> filter =
        NameFilter::Compile(c.pattern, "-test.run", error);
    // Stops the test on a pattern that does not compile, because the filter is dereferenced next.
    ASSERT_TRUE(filter.has_value()) << c.pattern << ": " << error;
    EXPECT_EQ(filter->Selects(c.name), c.want)
        << "pattern: " << c.pattern << ", name: " << c.name;
  }
}

// Match compares as many levels as both sides have, then decides by length. "A/B/C" against A, B
// passes two comparisons and has one element left over, hence kPartial; against A, X, C it fails
// at level 1, hence kNone.
TEST(NameFilterTest, MatchesElementKAgainstLevelK) {
  constexpr NameMatch kNone = NameMatch::kNone;
  constexpr NameMatch kPartial = NameMatch::kPartial;
  constexpr NameMatch kWhole = NameMatch::kWhole;
  struct Case {
    std::string_view pattern;
    std::vector<std::string_view> levels;
    NameMatch want;
  };
  // The unescaped "TestVal<4/2>" splits into "TestVal<4" and "2>"; the first matches level 0 and
  // the second waits for a level that is not there, so the result is kPartial even though the name
  // looks identical. "A/B|A" first records kPartial, then returns kWhole from its second
  // alternative.
  const Case cases[] = {
      // A parent is matched in part when its children may be selected.
      {"TestParse/empty", {"TestParse"}, kPartial},
      {"TestParse/empty", {"TestParse", "empty"}, kWhole},
      {"TestParse/empty", {"TestParse", "empty_input"}, kWhole},
      {"TestParse/empty", {"TestParse", "full"}, kNone},
      {"TestParse/empty", {"TestOther", "empty"}, kNone},
      {"TestParse/empty", {"TestOther"}, kNone},
      // Levels beyond the elements are not constrained.
      {"TestParse", {"TestParse", "anything"}, kWhole},
      {"TestParse/empty", {"TestParse", "empty", "deeper"}, kWhole},
      {"A/B/C", {"A", "B"}, kPartial},
      {"A/B/C", {"A", "B", "C"}, kWhole},
      {"A/B/C", {"A", "X", "C"}, kNone},
      // Each element sees its own level, not the whole name.
      {"^A$/^B$", {"A", "B"}, kWhole},
      {"A/B", {"B", "A"}, kNone},
      {"Parse/size=1024", {"BenchmarkParse", "size=1024"}, kWhole},
      {"Parse/size=1024$", {"BenchmarkParse", "size=10240"}, kNone},
      // A level may hold a '/': an escaped one matches it, a bare one
      // separates elements.
      {"^TestVal<4\\/2>$", {"TestVal<4/2>"}, kWhole},
      {"TestVal<4/2>", {"TestVal<4/2>"}, kPartial},
      {"P/^a\\/b$", {"P", "a/b"}, kWhole},
      {"P/^a$/b", {"P", "a/b"}, kNone},
      // An empty element matches any level.
      {"/empty", {"TestParse"}, kPartial},
      {"/empty", {"TestParse", "empty"}, kWhole},
      {"/empty", {"TestParse", "other"}, kNone},
      {"TestParse/", {"TestParse", "x"}, kWhole},
      // The best alternative counts, wherever it stands.
      {"A/B|A", {"A"}, kWhole},
      {"A|A/B", {"A"}, kWhole},
      {"X|A/B", {"A"}, kPartial},
      {"X/B|A/C", {"A", "C"}, kWhole},
      {"X/B|A/C", {"A", "B"}, kNone},
      // White space in a pattern reads as the underscore a name has instead.
      {"Parse/an empty line", {"TestParse", "an_empty_line"}, kWhole},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<NameFilter> filter =
        NameFilter::Compile(c.pattern, "-test.run", error);
    ASSERT_TRUE(filter.has_value()) << c.pattern << ": " << error;
    EXPECT_EQ(filter->Match(c.levels), c.want)
        << "pattern: " << c.pattern << ", first level: " << c.levels[0];
    // Selects has to agree with Match on a single level, where kPartial counts as selected: a
    // parent must pass for the names below it to be reached.
    if (c.levels.size() == 1) {
      EXPECT_EQ(filter->Selects(c.levels[0]), c.want != kNone)
          << "pattern: " << c.pattern << ", name: " << c.levels[0];
    }
  }
}

TEST(NameFilterTest, ReportsFirstInvalidElementAndStaysQuiet) {
  struct Case {
    std::string_view pattern;
    std::string_view flag;
    std::string_view want;
  };
  // The raw strings need the delimiter m because some messages contain a parenthesis followed by a
  // quote, as in "b)", which would end a plain raw string early.
  const Case cases[] = {
      {"a(", "-test.run", R"m(element 0 of -test.run ("a("): missing ): a()m"},
      {"Foo/b)", "-test.run",
       R"m(element 1 of -test.run ("b)"): unexpected ): b))m"},
      {"ok|[z-a]", "-test.skip",
       R"m(alternation 1 of element 0 of -test.skip ("[z-a]"): invalid character class range: z-a)m"},
      {"ok|good/*", "-test.bench",
       R"m(alternation 1 of element 1 of -test.bench ("*"): no argument for repetition operator: *)m"},
      {"a**|b(", "-test.run",
       R"m(alternation 0 of element 0 of -test.run ("a**"): bad repetition operator: **)m"},
      {"x/a**/b(", "-test.run",
       R"m(element 1 of -test.run ("a**"): bad repetition operator: **)m"},
      // The parenthesis keeps the '|' inside the one element.
      {"x(|y(", "-test.run",
       R"m(element 0 of -test.run ("x(|y("): missing ): x(|y()m"},
      // The element is shown as compiled: underscores, escapes quoted.
      {"bad (", "-test.run",
       R"m(element 0 of -test.run ("bad_("): missing ): bad_()m"},
      {"a\\", "-test.run", R"m(element 0 of -test.run ("a\\"): trailing \)m"},
      {"\xff(", "-test.run",
       R"m(element 0 of -test.run ("\xff("): invalid UTF-8)m"},
      {"a{1001}", "-test.run",
       R"m(element 0 of -test.run ("a{1001}"): invalid repetition size: {1001})m"},
      {"(a{1000}){1000}", "-test.bench",
       R"m(element 0 of -test.bench ("(a{1000}){1000}"): invalid repetition size: {1000})m"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The capture has to begin before Compile and end before the next row starts another. RE2 logs
    // a failed parse to standard error by default, so this fails if Compile stops turning that
    // off.
    testing::internal::CaptureStderr();
    std::optional<NameFilter> filter =
        NameFilter::Compile(c.pattern, c.flag, error);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(filter.has_value()) << c.pattern;
    // Equality covers the reason as well, which is RE2's own wording, so a change of wording in
    // that library shows up here.
    EXPECT_EQ(error, c.want) << "pattern: " << c.pattern;
    EXPECT_EQ(logged, "") << "pattern: " << c.pattern;
  }
}

TEST(NameFilterTest, NestedRepetitionMatchesInLinearTime) {
  std::string error;
  std::optional<NameFilter> filter =
      NameFilter::Compile("^((a*)*)*$", "-test.run", error);
  ASSERT_TRUE(filter.has_value()) << error;
  // A backtracking matcher takes exponential time on this name.
  EXPECT_FALSE(filter->Selects(std::string(10000, 'a') + "b"));
  // The same name without the "b" must match, which shows that the rejection above comes from the
  // last character and not from a pattern that matches nothing.
  EXPECT_TRUE(filter->Selects(std::string(10000, 'a')));
}

TEST(NameFilterTest, CompilesLargeSanePatterns) {
  // The parentheses keep every '|' inside one element, so all 5000 names form a single program.
  // Without them the split would give 5000 alternatives, each compiled and charged to the budget
  // separately.
  std::string names = "^(";
  for (int i = 0; i < 5000; ++i) {
    names += "TestSomethingFairlyLong" + std::to_string(i) + "|";
  }
  // Turns the '|' after the last name into the closing parenthesis; left in place, it would add an
  // empty branch.
  names.back() = ')';
  names += "$";
  std::string error;
  std::optional<NameFilter> filter =
      NameFilter::Compile(names, "-test.run", error);
  ASSERT_TRUE(filter.has_value()) << error;
  EXPECT_TRUE(filter->Selects("TestSomethingFairlyLong4999"));
  // 5000 is one past the last name. It also tests the "$": without it, the branch ending in 500
  // would match the front of this name.
  EXPECT_FALSE(filter->Selects("TestSomethingFairlyLong5000"));

  // One heavy element: each repetition spells out the Unicode letters.
  filter = NameFilter::Compile("^\\pL{1000}$", "-test.run", error);
  ASSERT_TRUE(filter.has_value()) << error;
  // Both anchors and the count make 1000 letters the one length that matches.
  EXPECT_TRUE(filter->Selects(std::string(1000, 'x')));
}

TEST(NameFilterTest, HeavyElementsShareOneBudget) {
  // Each alternative compiles on its own, but holding a hundred of them
  // would take gigabytes and a minute to build.
  std::string pattern = "\\pL{1000}";
  for (int i = 0; i < 99; ++i) pattern += "|\\pL{1000}";
  std::string error;
  testing::internal::CaptureStderr();
  std::optional<NameFilter> filter =
      NameFilter::Compile(pattern, "-test.run", error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(filter.has_value());
  // Checks just the two ends of the message, because which alternative runs out depends on the
  // program sizes RE2 reports.
  EXPECT_TRUE(error.starts_with("alternation "));
  EXPECT_TRUE(error.ends_with(": pattern too large - compile failed")) << error;
}

// The pattern has to survive both the split and RE2. "TestA/sub" is written with "\/", so it stays
// one element, and the tab in "tab\there" becomes "\x09", because a tab left as it is would be
// read as an underscore.
TEST(ExactNamePatternTest, SelectsTheNameAndNothingElse) {
  // Names with what a pattern would split at or RE2 would read as syntax.
  const std::string_view names[] = {
      "TestA",
      "TestA/sub",
      "A|B",
      "a.b",
      "a(b)c",
      "[x]",
      "back\\slash",
      "^$*+?{2}",
      "ns::TestC",
      "Tëst",
      "TestA_B",
      "TestPtr<const char*>",
      "TestPtr<const_char*>",
      "tab\there",
  };
  for (std::string_view name : names) {
    const std::string pattern = ExactNamePattern(name);
    std::string error;
    const std::optional<NameFilter> filter =
        NameFilter::Compile(pattern, "-test.run", error);
    ASSERT_TRUE(filter.has_value()) << pattern << ": " << error;
    EXPECT_TRUE(filter->Selects(name)) << pattern;
    // Every name is tried against every other, which matters for near twins: "TestPtr<const
    // char*>" must not select the spelling with an underscore, nor "TestA" select "TestA_B".
    for (std::string_view other : names) {
      if (other == name) continue;
      EXPECT_FALSE(filter->Selects(other)) << pattern << " selects " << other;
    }
    // An added character at the end tests the "$", and one at the front tests the "^".
    const std::string longer = std::string(name) + "x";
    EXPECT_FALSE(filter->Selects(longer)) << pattern;
    EXPECT_FALSE(filter->Selects("x" + std::string(name))) << pattern;
  }
}

// Traced for "TestA/one|TestB/two|A/three" and "TestA": the first elements "TestA" and, being
// unanchored, "A" match, "TestB" does not, so two alternatives remain, each with its first element
// replaced. When none remains the result is "^$", since an empty pattern would select everything.
TEST(NarrowPatternTest, KeepsTheDeeperLevelsOfTheAlternativesThatMatch) {
  const struct {
    std::string_view pattern;
    std::string_view name;
    std::string_view want;
  } cases[] = {
      {"", "TestA", "^TestA$"},
      {"TestA", "TestA", "^TestA$"},
      {"Test", "TestA", "^TestA$"},
      {"^TestA$/sub/x", "TestA", "^TestA$/sub/x"},
      {"TestA/one|TestB/two|A/three", "TestA", "^TestA$/one|^TestA$/three"},
      {"TestB/two", "TestA", "^$"},
      {"/empty", "TestA", "^TestA$/empty"},
      {"Test[AB]/(x|y)/z", "TestB", "^TestB$/(x|y)/z"},
      {"Test A/with space", "Test_A", "^Test_A$/with_space"},
      {"TestA", "a/b", "^$"},
      {"a\\/b/c", "a/b", "^a\\/b$/c"},
  };
  for (const auto& c : cases) {
    // Compares text, so deeper elements must come out as the split left them: "with space" appears
    // as "with_space".
    EXPECT_EQ(NarrowPattern(c.pattern, c.name), c.want)
        << c.pattern << " for " << c.name;
  }
}

// Here the narrowed pattern is "^TestA$/one|^TestA$/two$". The test compares what it matches
// rather than how it is spelled.
TEST(NarrowPatternTest, SelectsWhatThePatternSelectsUnderTheName) {
  const std::string_view pattern = "TestA/one|Test/two$";
  const std::string narrowed = NarrowPattern(pattern, "TestA");
  std::string error;
  const std::optional<NameFilter> user =
      NameFilter::Compile(pattern, "-test.run", error);
  const std::optional<NameFilter> child =
      NameFilter::Compile(narrowed, "-test.run", error);
  // Both filters must exist before the loop dereferences them.
  ASSERT_TRUE(user.has_value() && child.has_value()) << error;
  const std::vector<std::vector<std::string_view>> names = {
      {"TestA"},        {"TestA", "one"}, {"TestA", "two"},
      {"TestA", "six"}, {"TestAB"},       {"TestAB", "two"},
  };
  for (const std::vector<std::string_view>& levels : names) {
    const bool under_name = levels.front() == "TestA";
    // Under "TestA" both filters must return the same kind of match, including kPartial for the
    // bare name and kNone for "six". "TestAB" with "two" is a whole match for the user's pattern,
    // through "Test/two$", yet must be kNone for the narrowed one.
    EXPECT_EQ(child->Match(levels),
              under_name ? user->Match(levels) : NameMatch::kNone)
        << levels.front() << "/" << levels.back();
  }
}

}  // namespace
}  // namespace harness::detail
