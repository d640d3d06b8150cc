/*
 * Runs small reports through Summarise and RenderSummary and checks the finished text. The first
 * test compares the whole output, so column widths, blank lines and the absence of unneeded notes
 * all count. The others search for fragments, which ties them to particular marks and notes but
 * not to the rest of the layout.
 */
#include "summary_view.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "test_reports.h"

namespace benchreport {
namespace {

// The empty baseline compares against the fastest benchmark. If Summarise returned an error
// instead, std::get would throw and fail the test.
std::string SummaryText(const Report& report, Format format = Format::kText) {
  return RenderSummary(std::get<Summary>(Summarise(report, "")), format).output;
}

// Six samples are just enough for an interval, and equal ones give it zero width, hence "±0%" and
// no noise mark.
const std::vector<double> kSteady = {10, 10, 10, 10, 10, 10};

TEST(RenderSummaryTest, ATableOfSteadyRunsNeedsFewNotes) {
  EXPECT_EQ(SummaryText(MakeReport(
                "a", {MakeBenchmark("BenchmarkA_b", kSteady),
                      MakeBenchmark("BenchmarkC", {20, 20, 20, 20, 20, 20})})),
            "pkg: example.org/x\n"
            "\n"
            "benchmark     samples  ns/op  ±    vs BenchmarkA_b\n"
            "BenchmarkA_b        6  10.00  ±0%            1.00x\n"
            "BenchmarkC          6  20.00  ±0%            2.00x\n"
            "\n"
            "±: 95% confidence interval of the median, from order statistics\n"
            "vs BenchmarkA_b: time per operation against BenchmarkA_b, the "
            "fastest\n");
}

TEST(RenderSummaryTest, MarksExplainThemselves) {
  // BenchmarkA has median 10 and an interval up to 13, so ±30% and noisy. Its baseline is
  // BenchmarkFew with median 1.5, and 10 / 1.5 gives 6.67x. At two processors the fastest median
  // is 0, so both rows there show "n/a".
  const std::string text = SummaryText(
      MakeReport("a", {MakeBenchmark("BenchmarkA", {10, 10, 10, 10, 10, 13}),
                       MakeBenchmark("BenchmarkFew", {1, 2}),
                       MakeBenchmark("BenchmarkZero-2", {0}),
                       MakeBenchmark("BenchmarkOne-2", {1})}));
  EXPECT_NE(text.find("  note\n"), std::string::npos) << text;
  EXPECT_NE(text.find("±30%       6.67x  noisy\n"), std::string::npos) << text;
  EXPECT_NE(text.find("±?: fewer than 6 samples"), std::string::npos) << text;
  EXPECT_NE(text.find("noisy: the ns/op interval reaches further than 5%"),
            std::string::npos)
      << text;
  // The line break directly after "n/a" shows that a row without a note ends without padding.
  EXPECT_NE(text.find("  n/a\n"), std::string::npos) << text;
  EXPECT_NE(text.find("n/a: no baseline at that processor count"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("vs fastest: time per operation against the fastest "
                      "benchmark at the same processor count"),
            std::string::npos)
      << text;
}

TEST(RenderSummaryTest, MarkdownQuotesNamesAndListsTheHeader) {
  const std::string text =
      SummaryText(MakeReport("a", {MakeBenchmark("Benchmark_a_b", kSteady)}),
                  Format::kMarkdown);
  // The text before the first blank line is the list of header lines.
  EXPECT_EQ(text.substr(0, text.find("\n\n")), "- pkg: example.org/x");
  // Backticks keep Markdown from reading the underscores in a name as emphasis.
  EXPECT_NE(text.find("| `Benchmark_a_b` | 6 | 10.00 | ±0% | 1.00x |\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n- ±: 95% confidence interval"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace benchreport
