/*
 * Checks the text and CSV output of comparisons built from small in-memory reports. Each test
 * makes an old and a new report, passes both through Compare and then RenderComparison, and looks
 * at the result: by substring for text, as a whole for CSV, where the columns and the split
 * between output and warnings matter.
 */
#include "comparison_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_reports.h"

namespace benchreport {
namespace {

// Six equal samples are enough for an interval, so the rows expect "±0%" and a p-value of 1.000.
const std::vector<double> kSteady = {10, 10, 10, 10, 10, 10};

TEST(RenderComparisonTest, AllZeroMetricsAreOneLine) {
  const Report old_report = MakeReport(
      "old.txt",
      {MakeBenchmark("BenchmarkA", kSteady, {}, {0, 0, 0, 0, 0, 0})});
  const Report new_report = MakeReport(
      "new.txt",
      {MakeBenchmark("BenchmarkA", kSteady, {}, {0, 0, 0, 0, 0, 0})});
  const std::string text =
      RenderComparison(Compare(old_report, new_report), Format::kText).output;
  // The all-zero unit must not get a table heading of its own, only the single line checked next.
  EXPECT_EQ(text.find("allocs/op  ±"), std::string::npos) << text;
  EXPECT_NE(text.find("\nallocs/op: 0 in every sample of both reports\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("BenchmarkA      10.00  ±0%      10.00  ±0%  no "
                      "significant change  1.000      6+6\n"),
            std::string::npos)
      << text;
}

TEST(RenderComparisonTest, CsvKeepsWarningsOutOfTheTable) {
  Report old_report = MakeReport(
      "old.txt",
      {MakeBenchmark("BenchmarkA", {1}), MakeBenchmark("BenchmarkGone", {1})});
  Report new_report = MakeReport("new.txt", {MakeBenchmark("BenchmarkA", {2}),
                                             MakeBenchmark("BenchmarkZ", {0})});
  // Only the old report gets this line, so the warning has to say "none" for the new one.
  old_report.header.push_back({"cpu", "A"});
  const Rendered rendered =
      RenderComparison(Compare(old_report, new_report), Format::kCsv);
  // With one sample a side the low and high cells stay empty, and the doubling from 1 to 2 is 100%
  // yet not significant.
  EXPECT_EQ(rendered.output,
            "old report,new report,benchmark,unit,old median,old low,old high,"
            "old samples,new median,new low,new high,new samples,change (%),p,"
            "significant\n"
            "old.txt,new.txt,BenchmarkA,ns/op,1,,,1,2,,,1,100,1,false\n"
            "old.txt,new.txt,geomean,ns/op,1,,,,2,,,,100,,\n");
  EXPECT_EQ(rendered.warnings,
            "benchreport: warning: cpu differs: old.txt has \"A\", new.txt has "
            "none\n"
            "benchreport: only in old.txt: BenchmarkGone\n"
            "benchreport: only in new.txt: BenchmarkZ\n");
}

// BenchmarkZ has a zero median on the old side only; that alone leaves it out of the geometric
// mean.
TEST(RenderComparisonTest, GeomeanNotes) {
  const Report old_report = MakeReport("a", {MakeBenchmark("BenchmarkA", {1}),
                                             MakeBenchmark("BenchmarkZ", {0})});
  const Report new_report = MakeReport(
      "b",
      {MakeBenchmark("BenchmarkA", {1}), MakeBenchmark("BenchmarkZ", {0.5})});
  const std::string text =
      RenderComparison(Compare(old_report, new_report), Format::kText).output;
  EXPECT_NE(text.find("geomean of ns/op leaves out 1 benchmark with a median "
                      "of 0"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace benchreport
