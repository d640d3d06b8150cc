/*
 * Runs one comparison of five benchmarks through the gate at three thresholds, each benchmark
 * standing for a different reason to be reported or passed over.
 */
#include "gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comparison.h"
#include "test_reports.h"

namespace benchreport {
namespace {

using Samples = std::vector<double>;

TEST(GateTest, OnlySignificantRegressionsAboveTheThresholdCount) {
  // The new medians are 11.0 (+10%) for BenchmarkSlower and 10.3 (+3%) for
  // BenchmarkSlightlySlower. BenchmarkNoisy goes from 12 to 13, over 8%, but its samples overlap
  // widely, so only the p-value keeps it out.
  const Samples base = {10.0, 10.1, 9.9, 10.0, 10.2, 9.8, 10.0};
  const Report old_report = MakeReport(
      "old.txt", {MakeBenchmark("BenchmarkSlower", base),
                  MakeBenchmark("BenchmarkSlightlySlower", base),
                  MakeBenchmark("BenchmarkFaster", base),
                  MakeBenchmark("BenchmarkNoisy", {10, 20, 5, 15, 8, 30, 12}),
                  MakeBenchmark("BenchmarkFewSamples", {10})});
  const Report new_report = MakeReport(
      "new.txt",
      {MakeBenchmark("BenchmarkSlower",
                     {11.0, 11.1, 10.9, 11.0, 11.2, 10.8, 11.0}),
       MakeBenchmark("BenchmarkSlightlySlower",
                     {10.3, 10.4, 10.2, 10.3, 10.5, 10.1, 10.3}),
       MakeBenchmark("BenchmarkFaster", {5.0, 5.1, 4.9, 5.0, 5.2, 4.8, 5.0}),
       MakeBenchmark("BenchmarkNoisy", {12, 22, 6, 16, 9, 33, 13}),
       MakeBenchmark("BenchmarkFewSamples", {20})});
  const Comparison comparison = Compare(old_report, new_report);

  const std::vector<Regression> at_5 = Regressions(comparison, 0.05);
  ASSERT_EQ(at_5.size(), 1u);
  EXPECT_EQ(at_5[0].name, "BenchmarkSlower");
  EXPECT_NEAR(at_5[0].change, 0.10, 1e-9);
  EXPECT_LT(at_5[0].p, 0.05);
  // rfind with position 0 tests for a prefix, which leaves the exact p-value open.
  EXPECT_EQ(
      DescribeRegressions(comparison, at_5, 0.05)
          .rfind("benchreport: BenchmarkSlower is 10.00% slower in new.txt "
                 "than in old.txt (p = ",
                 0),
      0u);

  const std::vector<Regression> at_1 = Regressions(comparison, 0.01);
  ASSERT_EQ(at_1.size(), 2u);
  EXPECT_EQ(at_1[1].name, "BenchmarkSlightlySlower");
  // BenchmarkFewSamples doubled and is still above this threshold; one sample a side can't be
  // significant.
  EXPECT_TRUE(Regressions(comparison, 0.5).empty());
}

}  // namespace
}  // namespace benchreport
