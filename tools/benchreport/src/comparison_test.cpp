/*
 * Builds small reports in memory, passes each pair to Compare and checks the resulting Comparison
 * field by field. The sample sets are chosen so that medians, changes and p-values can be worked
 * out by hand. Together the tests cover matching by name, geometric means, memory units, header
 * lines and the noise flag. Rows and metrics are read by index, so the checks also depend on
 * Compare keeping the old report's order for rows and a fixed order for units.
 */
#include "comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_reports.h"

namespace benchreport {
namespace {

// A report with nothing but its source set; each test fills in the header and benchmarks it needs.
Report Source(const char* source) {
  Report report;
  report.source = source;
  return report;
}

// Six samples with a median of exactly 10. The second set is the same shifted by 10, with a median
// of 20, and the two do not overlap: the largest here is 10.2, the smallest there 19.8.
const std::vector<double> kAround10 = {10, 10.1, 9.9, 10, 10.2, 9.8};
const std::vector<double> kAround20 = {20, 20.1, 19.9, 20, 20.2, 19.8};

TEST(CompareTest, MatchesBenchmarksByFullName) {
  Report old_report = Source("old.txt");
  old_report.benchmarks = {MakeBenchmark("BenchmarkA", kAround10),
                           MakeBenchmark("BenchmarkB", kAround10),
                           MakeBenchmark("BenchmarkGone", kAround10),
                           MakeBenchmark("BenchmarkA-4", kAround10)};
  Report new_report = Source("new.txt");
  // Listed in another order than in the old report, so the row checks below also show that rows
  // follow the old one. BenchmarkA-4 and BenchmarkA-8 differ only in their suffix and must not be
  // paired.
  new_report.benchmarks = {MakeBenchmark("BenchmarkNew", kAround10),
                           MakeBenchmark("BenchmarkB", kAround10),
                           MakeBenchmark("BenchmarkA", kAround20),
                           MakeBenchmark("BenchmarkA-8", kAround10)};
  const Comparison comparison = Compare(old_report, new_report);
  EXPECT_EQ(comparison.old_source, "old.txt");
  EXPECT_EQ(comparison.new_source, "new.txt");
  // ASSERT rather than EXPECT, because the next lines index into the vector and must not run if it
  // is too short.
  ASSERT_EQ(comparison.metrics.size(), 1u);  // no memory figures
  const MetricComparison& ns = comparison.metrics[0];
  EXPECT_EQ(ns.unit, "ns/op");
  ASSERT_EQ(ns.rows.size(), 2u);

  const ComparisonRow& a = ns.rows[0];
  EXPECT_EQ(a.name, "BenchmarkA");
  // The medians go from 10 to 20, so the change is (20 - 10) / 10 = 1.
  EXPECT_DOUBLE_EQ(a.change, 1);
  // Complete separation of 6 + 6: 2 / C(12, 6).
  EXPECT_NEAR(a.p, 2.0 / 924, 1e-12);
  EXPECT_TRUE(a.significant);
  const ComparisonRow& b = ns.rows[1];
  EXPECT_EQ(b.name, "BenchmarkB");
  EXPECT_EQ(b.change, 0);
  // Both sides hold identical samples, which gives no evidence of a change, so p takes its largest
  // value.
  EXPECT_EQ(b.p, 1);
  EXPECT_FALSE(b.significant);

  EXPECT_EQ(comparison.only_old,
            (std::vector<std::string>{"BenchmarkGone", "BenchmarkA-4"}));
  EXPECT_EQ(comparison.only_new,
            (std::vector<std::string>{"BenchmarkNew", "BenchmarkA-8"}));
}

TEST(CompareTest, GeometricMeanLeavesOutZeroMedians) {
  Report old_report = Source("a");
  // BenchmarkA doubles from 2 to 4 and BenchmarkB halves from 8 to 4, so the two cancel out in the
  // mean. BenchmarkZ goes from 0 to 3 and has no usable logarithm on the old side.
  old_report.benchmarks = {MakeBenchmark("BenchmarkA", {2}),
                           MakeBenchmark("BenchmarkB", {8}),
                           MakeBenchmark("BenchmarkZ", {0})};
  Report new_report = Source("b");
  new_report.benchmarks = {MakeBenchmark("BenchmarkA", {4}),
                           MakeBenchmark("BenchmarkB", {4}),
                           MakeBenchmark("BenchmarkZ", {3})};
  const Comparison comparison = Compare(old_report, new_report);
  const MetricComparison& ns = comparison.metrics[0];
  ASSERT_TRUE(ns.geomean.has_value());
  EXPECT_DOUBLE_EQ(ns.geomean->old_value, 4);  // sqrt(2 * 8)
  EXPECT_DOUBLE_EQ(ns.geomean->new_value, 4);
  // The result passes through log and exp, so a tiny rounding error is allowed.
  EXPECT_NEAR(ns.geomean->change, 0, 1e-15);
  EXPECT_EQ(ns.left_out_of_geomean, 1u);
  // BenchmarkZ keeps its row although the mean leaves it out; rising from 0 counts as an infinite
  // change.
  EXPECT_EQ(ns.rows[2].change, INFINITY);
  EXPECT_FALSE(ns.all_zero);
}

TEST(CompareTest, MemoryMetricsWhereBothSidesHaveThem) {
  Report old_report = Source("a");
  // BenchmarkB has memory samples only in the new report, so it gets a row for ns/op but none for
  // the memory units.
  old_report.benchmarks = {
      MakeBenchmark("BenchmarkA", kAround10, {1, 1}, {0, 0}),
      MakeBenchmark("BenchmarkB", kAround10)};
  Report new_report = Source("b");
  new_report.benchmarks = {
      MakeBenchmark("BenchmarkA", kAround10, {3, 3}, {0, 0}),
      MakeBenchmark("BenchmarkB", kAround10, {5}, {0})};
  const Comparison comparison = Compare(old_report, new_report);
  ASSERT_EQ(comparison.metrics.size(), 3u);
  const MetricComparison& bytes = comparison.metrics[1];
  EXPECT_EQ(bytes.unit, "B/op");
  ASSERT_EQ(bytes.rows.size(), 1u);
  // One byte grows to three: (3 - 1) / 1 = 2.
  EXPECT_DOUBLE_EQ(bytes.rows[0].change, 2);
  EXPECT_FALSE(bytes.all_zero);
  const MetricComparison& allocs = comparison.metrics[2];
  EXPECT_TRUE(allocs.all_zero);
  // The only row has medians of 0 on both sides, so no row is left to average.
  EXPECT_FALSE(allocs.geomean.has_value());
  EXPECT_EQ(allocs.rows[0].change, 0);
}

TEST(CompareTest, HeaderDifferences) {
  Report old_report = Source("a");
  // The keys cover each case: os agrees, cpu differs and is repeated on the new side, pkg is only
  // in the old report and kernel only in the new one.
  old_report.header = {{"os", "linux"}, {"cpu", "A"}, {"pkg", "p"}};
  old_report.benchmarks = {MakeBenchmark("BenchmarkA", {1})};
  Report new_report = Source("b");
  new_report.header = {
      {"os", "linux"}, {"cpu", "B"}, {"cpu", "C"}, {"kernel", "x"}};
  new_report.benchmarks = {MakeBenchmark("BenchmarkA", {1})};
  const Comparison comparison = Compare(old_report, new_report);
  EXPECT_EQ(comparison.common_header,
            (std::vector<HeaderLine>{{"os", "linux"}}));
  // The order is that of first sight, old header first, so kernel comes last. A side that lacks
  // the key shows an empty value.
  ASSERT_EQ(comparison.differences.size(), 3u);
  EXPECT_EQ(comparison.differences[0].key, "cpu");
  EXPECT_EQ(comparison.differences[0].old_value, "A");
  EXPECT_EQ(comparison.differences[0].new_value, "B, C");
  EXPECT_EQ(comparison.differences[1].key, "pkg");
  EXPECT_EQ(comparison.differences[1].new_value, "");
  EXPECT_EQ(comparison.differences[2].key, "kernel");
  EXPECT_EQ(comparison.differences[2].old_value, "");
}

TEST(CompareTest, NoisySides) {
  Report old_report = Source("a");
  // The old samples are all equal, so a row's noisy flag can only come from its new side.
  old_report.benchmarks = {
      MakeBenchmark("BenchmarkA", {10, 10, 10, 10, 10, 10}),
      MakeBenchmark("BenchmarkB", {10, 10, 10, 10, 10, 10})};
  Report new_report = Source("b");
  // Both new medians stay at 10. One sample of 20 among six is enough to mark BenchmarkA as noisy,
  // while a stray 10.4, 4% off the median, leaves BenchmarkB unmarked.
  new_report.benchmarks = {
      MakeBenchmark("BenchmarkA", {10, 10, 10, 10, 10, 20}),
      MakeBenchmark("BenchmarkB", {10, 10, 10, 10, 10, 10.4})};
  const Comparison comparison = Compare(old_report, new_report);
  const MetricComparison& ns = comparison.metrics[0];
  EXPECT_TRUE(ns.rows[0].noisy);
  EXPECT_FALSE(ns.rows[1].noisy);
}

}  // namespace
}  // namespace benchreport
