/*
 * Checks the summary calculation on small hand-made reports. MakeReport fills in ns/op samples
 * alone, SummaryOf runs Summarise and unwraps its successful result, and the tests then read rows
 * by index, so they also depend on rows keeping the order of the report's benchmarks. Spread and
 * noise are tested on estimates built directly by Make, without sampling. The error case calls
 * Summarise itself, because SummaryOf expects success.
 */
#include "summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

namespace benchreport {
namespace {

// A report of benchmarks with the given ns/op samples.
Report MakeReport(
    std::initializer_list<std::pair<std::string, std::vector<double>>> runs) {
  // The source matters to the unknown-baseline test, whose expected message ends with it.
  Report report;
  report.source = "run.txt";
  for (const auto& [name, samples] : runs) {
    Benchmark& benchmark = report.benchmarks.emplace_back();
    benchmark.name = name;
    benchmark.samples[Index(Metric::kNsPerOp)] = samples;
  }
  return report;
}

Summary SummaryOf(const Report& report, std::string_view baseline = "") {
  // An error fails the expectation with its text and then makes the std::get in the return throw,
  // which ends the test. The string is read only when the expectation fails, so a success never
  // touches the wrong alternative.
  auto summary = Summarise(report, baseline);
  EXPECT_TRUE(std::holds_alternative<Summary>(summary))
      << std::get<std::string>(summary);
  return std::get<Summary>(std::move(summary));
}

Estimate Make(double median, std::optional<Interval> interval) {
  Estimate estimate;
  // Six is the smallest sample count that gets an interval, so the count agrees with whether one
  // is given.
  estimate.samples = interval ? 6 : 5;
  estimate.median = median;
  estimate.interval = interval;
  return estimate;
}

TEST(RelativeSpreadTest, TheFartherEndCounts) {
  // The larger distance from the median to an interval end is divided by the median: for 10 with 9
  // to 10.5 that is max(1, 0.5) / 10 = 0.1. A zero median cannot be divided by, so it gives 0 when
  // the interval is also just 0 and infinity when it reaches further.
  const struct {
    double median, low, high;
    double spread;
  } cases[] = {
      {10, 9, 10.5, 0.1}, {10, 9.5, 12, 0.2},  {4, 4, 4, 0},
      {0, 0, 0, 0},       {0, 0, 1, INFINITY},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(*RelativeSpread(Make(c.median, Interval{c.low, c.high})),
                     c.spread)
        << c.median;
  }
  EXPECT_FALSE(RelativeSpread(Make(1, std::nullopt)).has_value());
}

TEST(IsNoisyTest, AboveFivePercent) {
  auto estimate = [](double low, double high) {
    return Make(100, Interval{low, high});
  };
  // A reach of exactly 5% is still quiet. Either end alone can cross the limit: 94.9 lies 5.1%
  // below 100, and 105.1 the same above it. Without an interval there is nothing to judge, so the
  // answer is false.
  EXPECT_FALSE(IsNoisy(estimate(95, 105)));
  EXPECT_TRUE(IsNoisy(estimate(94.9, 100)));
  EXPECT_TRUE(IsNoisy(estimate(100, 105.1)));
  EXPECT_FALSE(IsNoisy(Make(100, std::nullopt)));
}

// A suffix is a dash followed by digits up to the end of the name. Only the last such group
// counts, so "n-2-8" yields "-8", and a bare dash or a trailing letter yields nothing.
TEST(ProcessorSuffixTest, Cases) {
  const struct {
    const char* name;
    const char* suffix;
  } cases[] = {
      {"BenchmarkX", ""},    {"BenchmarkX-4", "-4"}, {"BenchmarkX-128", "-128"},
      {"BenchmarkX-", ""},   {"BenchmarkX-4a", ""},  {"BenchmarkX/n-2-8", "-8"},
      {"Benchmark-1", "-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProcessorSuffix(c.name), c.suffix);
}

TEST(SummariseTest, FastestIsTheDefaultBaselinePerProcessorCount) {
  const Report report = MakeReport({
      {"BenchmarkInterface", {3, 3, 3}},
      {"BenchmarkInterface-2", {5, 5, 5}},
      {"BenchmarkGeneric", {2, 2, 2}},
      {"BenchmarkGeneric-2", {10, 10, 10}},
      {"BenchmarkOther", {2, 2, 2}},  // as fast as Generic, but later
  });
  // Rows compete only within their processor count. Without a suffix the medians 3, 2 and 2 give
  // 1.5, 1 and 1; with "-2" the medians 5 and 10 give 1 and 2. On a tie the first benchmark takes
  // the baseline mark, though the later one also has ratio 1.
  const Summary summary = SummaryOf(report);
  ASSERT_EQ(summary.rows.size(), 5u);
  const struct {
    double relative;
    bool is_baseline;
  } want[] = {{1.5, false}, {1, true}, {1, true}, {2, false}, {1, false}};
  for (std::size_t i = 0; i < summary.rows.size(); ++i) {
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(summary.rows[i].relative.has_value()) << i;
    EXPECT_DOUBLE_EQ(*summary.rows[i].relative, want[i].relative) << i;
    EXPECT_EQ(summary.rows[i].is_baseline, want[i].is_baseline) << i;
  }
  EXPECT_EQ(summary.baseline, "");
  // Each processor count has its own baseline row here, so no single full name would be right.
  EXPECT_EQ(summary.baseline_name, "");  // two processor counts
}

TEST(SummariseTest, NamedBaselineWithOrWithoutSuffix) {
  const Report report = MakeReport({
      {"BenchmarkInterface", {3, 3, 3}},
      {"BenchmarkInterface-2", {5, 5, 5}},
      {"BenchmarkGeneric", {2, 2, 2}},
      {"BenchmarkGeneric-2", {10, 10, 10}},
  });
  // The suffix is dropped from the requested name before matching, so even "-16", which no row
  // has, selects BenchmarkInterface at both counts. The ratios are then 3/3, 5/5, 2/3 and 10/5.
  for (const char* baseline : {"BenchmarkInterface", "BenchmarkInterface-2",
                               "BenchmarkInterface-16"}) {
    const Summary summary = SummaryOf(report, baseline);
    EXPECT_EQ(summary.baseline, "BenchmarkInterface");
    EXPECT_DOUBLE_EQ(*summary.rows[0].relative, 1) << baseline;
    EXPECT_DOUBLE_EQ(*summary.rows[1].relative, 1) << baseline;
    EXPECT_DOUBLE_EQ(*summary.rows[2].relative, 2.0 / 3) << baseline;
    EXPECT_DOUBLE_EQ(*summary.rows[3].relative, 2) << baseline;
    EXPECT_TRUE(summary.rows[1].is_baseline);
    EXPECT_FALSE(summary.rows[3].is_baseline);
  }
}

TEST(SummariseTest, OneProcessorCountNamesItsBaseline) {
  const Report report =
      MakeReport({{"BenchmarkA-8", {4, 4}}, {"BenchmarkB-8", {1, 1}}});
  // With a single processor count one row is the baseline, so its full name is reported with the
  // suffix, whether it was picked as the fastest or asked for without one.
  EXPECT_EQ(SummaryOf(report).baseline_name, "BenchmarkB-8");
  EXPECT_EQ(SummaryOf(report, "BenchmarkA").baseline_name, "BenchmarkA-8");
}

TEST(SummariseTest, NoRelativeCostWithoutABaselineOrWithAZeroOne) {
  const Summary summary = SummaryOf(MakeReport({{"BenchmarkA", {1}},
                                                {"BenchmarkA-2", {2}},
                                                {"BenchmarkB-2", {3}},
                                                {"BenchmarkZ-4", {0}},
                                                {"BenchmarkY-4", {1}}}),
                                    "BenchmarkA");
  // BenchmarkB-2 is measured against BenchmarkA-2: 3 / 2.
  EXPECT_DOUBLE_EQ(*summary.rows[2].relative, 1.5);
  // No BenchmarkA at 4 processors.
  EXPECT_FALSE(summary.rows[3].relative.has_value());
  EXPECT_FALSE(summary.rows[4].relative.has_value());
  // The fastest row has median 0, so no ratio can be formed, not even for the baseline row itself.
  const Summary fastest = SummaryOf(
      MakeReport({{"BenchmarkZ-4", {0, 0}}, {"BenchmarkY-4", {1, 1}}}));
  EXPECT_FALSE(fastest.rows[0].relative.has_value());
  EXPECT_FALSE(fastest.rows[1].relative.has_value());
  // A baseline found at one processor count is enough to avoid the error; rows at other counts
  // just go without a ratio.
  const Summary missing = SummaryOf(
      MakeReport({{"BenchmarkA", {1}}, {"BenchmarkB-2", {3}}}), "BenchmarkA");
  EXPECT_TRUE(missing.rows[0].relative.has_value());
  EXPECT_FALSE(missing.rows[1].relative.has_value());
}

TEST(SummariseTest, UnknownBaselineIsAnError) {
  const auto summary =
      Summarise(MakeReport({{"BenchmarkA", {1}}}), "BenchmarkGeneric-2");
  ASSERT_TRUE(std::holds_alternative<std::string>(summary));
  // The message repeats the baseline as it was given, suffix included.
  EXPECT_EQ(std::get<std::string>(summary),
            "no benchmark BenchmarkGeneric-2 in run.txt");
}

TEST(SummariseTest, EstimatesAndNoise) {
  // Sorted, the quiet samples run from 98 to 102 around a median of 100. With seven samples the
  // interval spans the whole range, a reach of 2%. The single 130 in the second benchmark
  // stretches its reach to 30%.
  Report report = MakeReport({
      {"BenchmarkQuiet", {100, 101, 99, 100, 102, 98, 100}},
      {"BenchmarkNoisy", {100, 130, 99, 100, 102, 98, 100}},
      {"BenchmarkFew", {1, 50, 100}},
  });
  // Only this benchmark gets B/op samples and none gets allocs/op, which covers both a present and
  // an absent metric.
  report.benchmarks[0].samples[Index(Metric::kBytesPerOp)] = {8, 8, 8, 8,
                                                              8, 8, 8};
  const Summary summary = SummaryOf(report);
  const SummaryRow& quiet = summary.rows[0];
  EXPECT_EQ(quiet.samples, 7u);
  EXPECT_EQ(quiet.Ns().median, 100);
  EXPECT_EQ(quiet.Ns().interval->low, 98);
  EXPECT_EQ(quiet.Ns().interval->high, 102);
  EXPECT_FALSE(quiet.noisy);
  ASSERT_TRUE(quiet.metrics[Index(Metric::kBytesPerOp)].has_value());
  EXPECT_EQ(quiet.metrics[Index(Metric::kBytesPerOp)]->median, 8);
  EXPECT_FALSE(quiet.metrics[Index(Metric::kAllocsPerOp)].has_value());
  EXPECT_TRUE(summary.rows[1].noisy);
  // Too few samples to tell: not flagged, however far apart.
  EXPECT_FALSE(summary.rows[2].Ns().interval.has_value());
  EXPECT_FALSE(summary.rows[2].noisy);
}

}  // namespace
}  // namespace benchreport
