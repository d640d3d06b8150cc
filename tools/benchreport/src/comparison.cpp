// Comparisons: benchmarks matched by their full name, processor suffix
// included, so that a run at 4 processors is never set against one at 1.
#include "comparison.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "summary.h"

namespace benchreport {
namespace {

// Joins the values of every line with this key in header order: cpu lines B and C give "B, C". A
// missing key and a key whose only value is empty both give an empty string, so the caller cannot
// tell them apart.
std::string ValuesOf(const std::vector<HeaderLine>& header,
                     const std::string& key) {
  std::string values;
  for (const HeaderLine& line : header) {
    if (line.key != key) continue;
    if (!values.empty()) values += ", ";
    values += line.value;
  }
  return values;
}

void CompareHeaders(const Report& old_report, const Report& new_report,
                    Comparison& comparison) {
  // The keys of both headers without repeats, the old report's first. This order carries over to
  // the differences and the common lines, which is why a vector is searched instead of using a
  // hash set.
  std::vector<std::string> keys;
  for (const auto* header : {&old_report.header, &new_report.header}) {
    for (const HeaderLine& line : *header) {
      if (std::find(keys.begin(), keys.end(), line.key) == keys.end()) {
        keys.push_back(line.key);
      }
    }
  }
  for (const std::string& key : keys) {
    std::string old_value = ValuesOf(old_report.header, key);
    std::string new_value = ValuesOf(new_report.header, key);
    // The joined strings are compared, so the order of a repeated key counts too: "B, C" differs
    // from "C, B".
    if (old_value != new_value) {
      comparison.differences.push_back(
          {key, std::move(old_value), std::move(new_value)});
      continue;
    }
    // The values agree, so the old report's lines stand for both. They are copied one by one, so a
    // repeated key keeps its separate lines.
    for (const HeaderLine& line : old_report.header) {
      if (line.key == key) comparison.common_header.push_back(line);
    }
  }
}

// True for an empty vector as well; CompareUnit rules that case out before it calls this.
bool IsAllZero(const std::vector<double>& samples) {
  return std::all_of(samples.begin(), samples.end(),
                     [](double value) { return value == 0; });
}

// Returns a fraction, not percent: 10 to 20 gives 1. An old median of 0 is handled before the
// division, so 0 to 0 gives 0 and 0 to 3 gives infinity instead of NaN or a division by zero.
double Change(double old_median, double new_median) {
  if (old_median == 0) {
    return new_median == 0 ? 0 : std::numeric_limits<double>::infinity();
  }
  return (new_median - old_median) / old_median;
}

// Averages logarithms, so that a product over many benchmarks cannot overflow. Old medians 2 and 8
// give exp((ln 2 + ln 8) / 2) = 4.
void AddGeometricMeans(MetricComparison& metric) {
  double old_logs = 0;
  double new_logs = 0;
  std::size_t count = 0;
  for (const ComparisonRow& row : metric.rows) {
    // The logarithm needs a value above 0. A row is dropped on both sides together, so the two
    // means cover the same benchmarks.
    if (row.old_value.median > 0 && row.new_value.median > 0) {
      old_logs += std::log(row.old_value.median);
      new_logs += std::log(row.new_value.median);
      ++count;
    }
  }
  // Set before the early return, so the number of rows left out is right even when there is no
  // mean; geomean then stays nullopt.
  metric.left_out_of_geomean = metric.rows.size() - count;
  if (count == 0) return;
  GeometricMeans means;
  means.old_value = std::exp(old_logs / static_cast<double>(count));
  means.new_value = std::exp(new_logs / static_cast<double>(count));
  // The difference of the log sums gives the ratio of the means directly, the same as new / old -
  // 1.
  means.change =
      std::exp((new_logs - old_logs) / static_cast<double>(count)) - 1;
  metric.geomean = means;
}

using SamplesOf = std::function<const std::vector<double>&(const Benchmark&)>;

// Adds the comparison of `unit` when some benchmark has it in both reports.
void CompareUnit(
    std::string unit, const Report& old_report,
    const std::unordered_map<std::string_view, const Benchmark*>& new_by_name,
    const SamplesOf& old_samples_of, const SamplesOf& new_samples_of,
    Comparison& comparison) {
  MetricComparison compared;
  compared.unit = std::move(unit);
  bool all_zero = true;
  for (const Benchmark& old_benchmark : old_report.benchmarks) {
    const auto found = new_by_name.find(old_benchmark.name);
    if (found == new_by_name.end()) continue;
    const std::vector<double>& old_samples = old_samples_of(old_benchmark);
    const std::vector<double>& new_samples = new_samples_of(*found->second);
    // A benchmark can be in both reports and still lack this unit in one of them; the statistics
    // below need samples on both sides.
    if (old_samples.empty() || new_samples.empty()) continue;
    all_zero = all_zero && IsAllZero(old_samples) && IsAllZero(new_samples);
    ComparisonRow row;
    row.name = old_benchmark.name;
    row.old_value = EstimateMedian(old_samples);
    row.new_value = EstimateMedian(new_samples);
    row.change = Change(row.old_value.median, row.new_value.median);
    row.p = MannWhitneyP(old_samples, new_samples);
    row.significant = row.p <= kSignificance;
    row.noisy = IsNoisy(row.old_value) || IsNoisy(row.new_value);
    compared.rows.push_back(std::move(row));
  }
  // Without a row the unit is not added at all. The check also keeps all_zero from being reported
  // for no samples, since it starts out true.
  if (compared.rows.empty()) return;
  compared.all_zero = all_zero;
  AddGeometricMeans(compared);
  comparison.metrics.push_back(std::move(compared));
}

}  // namespace

Comparison Compare(const Report& old_report, const Report& new_report) {
  Comparison comparison;
  comparison.old_source = old_report.source;
  comparison.new_source = new_report.source;
  CompareHeaders(old_report, new_report, comparison);

  // The keys and pointers refer into new_report, which must stay unchanged while the map is in
  // use. If a name occurs twice, emplace keeps the first benchmark.
  std::unordered_map<std::string_view, const Benchmark*> new_by_name;
  for (const Benchmark& benchmark : new_report.benchmarks) {
    new_by_name.emplace(benchmark.name, &benchmark);
  }
  std::unordered_set<std::string_view> in_old;
  for (const Benchmark& benchmark : old_report.benchmarks) {
    in_old.insert(benchmark.name);
  }

  for (Metric metric : kMetrics) {
    // The return type is spelled out because a plain lambda would return a copy, and SamplesOf
    // would then hand out a reference to a destroyed temporary.
    const auto samples =
        [metric](const Benchmark& benchmark) -> const std::vector<double>& {
      return benchmark.Samples(metric);
    };
    CompareUnit(std::string(Unit(metric)), old_report, new_by_name, samples,
                samples, comparison);
  }
  // Each report numbers the benchmarks' own units by its own first sight.
  for (std::size_t old_index = 0; old_index < old_report.custom_units.size();
       ++old_index) {
    const std::string& unit = old_report.custom_units[old_index];
    const auto found = std::find(new_report.custom_units.begin(),
                                 new_report.custom_units.end(), unit);
    if (found == new_report.custom_units.end()) continue;
    // The same unit can be number 0 in one report and number 2 in the other, so each side gets a
    // lambda with its own index.
    const std::size_t new_index = found - new_report.custom_units.begin();
    CompareUnit(
        unit, old_report, new_by_name,
        [old_index](const Benchmark& benchmark) -> const std::vector<double>& {
          return benchmark.CustomSamples(old_index);
        },
        [new_index](const Benchmark& benchmark) -> const std::vector<double>& {
          return benchmark.CustomSamples(new_index);
        },
        comparison);
  }

  // Only names decide here: a benchmark in both reports that shares no unit appears neither in
  // these lists nor in any table. Each list keeps the order of its own report.
  for (const Benchmark& benchmark : old_report.benchmarks) {
    if (!new_by_name.contains(benchmark.name)) {
      comparison.only_old.push_back(benchmark.name);
    }
  }
  for (const Benchmark& benchmark : new_report.benchmarks) {
    if (!in_old.contains(benchmark.name)) {
      comparison.only_new.push_back(benchmark.name);
    }
  }
  return comparison;
}

}  // namespace benchreport
