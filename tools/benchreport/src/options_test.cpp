/*
 * Checks ParseCommandLine through tables of argument lists, one table for accepted lines and one
 * for rejected lines with their exact error text. Further tests cover the percentage of
 * -fail-above and the early stop at a help flag. The tests go through Parse, which lets a case be
 * written as a braced list.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace benchreport {
namespace {

// The span refers to this function's own vector, which is enough because ParseResult holds
// strings, not views into the arguments.
ParseResult Parse(std::vector<const char*> args) {
  return ParseCommandLine(args);
}

// The rows cover both dash forms, both ways of giving a value, and files before, between and after
// flags. With "-format=csv" followed by "-format text" the later one wins, and "-baseline=" leaves
// the same empty string as no flag.
TEST(ParseCommandLineTest, Accepted) {
  using Files = std::vector<std::string>;
  const struct {
    std::vector<const char*> args;
    Format format;
    std::string baseline, svg;
    Files files;
  } cases[] = {
      {{}, Format::kText, "", "", {"-"}},
      {{"-"}, Format::kText, "", "", {"-"}},
      {{"a.txt", "b.txt"}, Format::kText, "", "", {"a.txt", "b.txt"}},
      {{"-format", "csv", "a"}, Format::kCsv, "", "", {"a"}},
      {{"--format=markdown"}, Format::kMarkdown, "", "", {"-"}},
      {{"-format=csv", "-format", "text"}, Format::kText, "", "", {"-"}},
      {{"a", "-baseline", "BenchmarkGeneric", "b"},
       Format::kText,
       "BenchmarkGeneric",
       "",
       {"a", "b"}},
      {{"-baseline="}, Format::kText, "", "", {"-"}},
      {{"-svg", "out.svg", "-"}, Format::kText, "", "out.svg", {"-"}},
      {{"-svg=-x.svg"}, Format::kText, "", "-x.svg", {"-"}},
      // After "--" everything is a file, dashes and all.
      {{"--", "-format", "--"}, Format::kText, "", "", {"-format", "--"}},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
    const std::string args = testing::PrintToString(c.args);
    ASSERT_EQ(result.status, ParseResult::Status::kOk) << args << result.error;
    EXPECT_EQ(result.options.format, c.format) << args;
    EXPECT_EQ(result.options.baseline, c.baseline) << args;
    EXPECT_EQ(result.options.svg, c.svg) << args;
    EXPECT_EQ(result.options.files, c.files) << args;
  }
}

// A limit of 0% is a set value of 0, distinct from the unset optional that the last check expects.
TEST(ParseCommandLineTest, FailAboveTakesAPercentage) {
  const struct {
    std::vector<const char*> args;
    double fraction;
  } cases[] = {
      {{"-fail-above", "5%", "a", "b"}, 0.05},
      {{"a", "b", "-fail-above=12.5"}, 0.125},
      {{"--fail-above=0%", "a", "b", "c"}, 0},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
    ASSERT_EQ(result.status, ParseResult::Status::kOk) << result.error;
    ASSERT_TRUE(result.options.fail_above.has_value());
    // The fraction comes from a division by 100, so it is compared with a few units of rounding
    // allowed.
    EXPECT_DOUBLE_EQ(*result.options.fail_above, c.fraction);
  }
  EXPECT_FALSE(Parse({"a", "b"}).options.fail_above.has_value());
}

// The error depends on where parsing stops: "-svg" at the end lacks a value, while "-svg=" has an
// empty one that Set refuses. The -fail-above case with one file passes the whole loop and fails
// only at the count.
TEST(ParseCommandLineTest, Rejected) {
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"-x"}, "unknown flag -x"},
      {{"-fail-above", "5%", "a"},
       "-fail-above needs two or more reports to compare"},
      {{"-fail-above=five", "a", "b"},
       "invalid value \"five\" for -fail-above: want a percentage such as 5%"},
      {{"-fail-above=-1%", "a", "b"},
       "invalid value \"-1%\" for -fail-above: want a percentage such as 5%"},
      {{"-fail-above=%", "a", "b"},
       "invalid value \"%\" for -fail-above: want a percentage such as 5%"},
      {{"--test.bench=."}, "unknown flag -test.bench"},
      {{"-format", "html"},
       "invalid value \"html\" for -format: want text, csv or markdown"},
      {{"-format="},
       "invalid value \"\" for -format: want text, csv or markdown"},
      {{"a", "-svg"}, "flag -svg needs a value"},
      {{"-baseline"}, "flag -baseline needs a value"},
      {{"-svg="}, "-svg needs a file name"},
      {{"---format=csv"}, "bad flag syntax: ---format=csv"},
      {{"-=csv"}, "bad flag syntax: -=csv"},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
    EXPECT_EQ(result.status, ParseResult::Status::kError)
        << testing::PrintToString(c.args);
    EXPECT_EQ(result.error, c.error);
  }
}

TEST(ParseCommandLineTest, Help) {
  for (const char* flag : {"-h", "--h", "-help", "--help"}) {
    // The "-x" after the flag would be an error by itself, so kHelp shows that parsing stopped
    // before it.
    EXPECT_EQ(Parse({"a.txt", flag, "-x"}).status, ParseResult::Status::kHelp)
        << flag;
  }
}

}  // namespace
}  // namespace benchreport
