// Summaries: estimates per metric, then one baseline per processor count.
#include "summary.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace benchreport {

std::optional<double> RelativeSpread(const Estimate& estimate) {
  if (!estimate.interval) return std::nullopt;
  // The interval need not be centred on the median, so the farther end counts: median 100 with
  // interval 98 to 107 gives a reach of 7 and a spread of 0.07, above kNoiseLimit.
  const double reach = std::max(estimate.median - estimate.interval->low,
                                estimate.interval->high - estimate.median);
  // Tested before the median, so that samples that are all 0 give a spread of 0 rather than
  // infinity.
  if (reach == 0) return 0.0;
  if (estimate.median == 0) return std::numeric_limits<double>::infinity();
  return reach / estimate.median;
}

bool IsNoisy(const Estimate& estimate) {
  const std::optional<double> spread = RelativeSpread(estimate);
  // Too few samples for an interval means not noisy, as does a spread of exactly kNoiseLimit.
  return spread && *spread > kNoiseLimit;
}

// The result is a view into `name` and lives no longer than its characters. Only the last dash
// counts: "X-4-8" gives "-8", and "X-4-fast" gives nothing.
std::string_view ProcessorSuffix(std::string_view name) {
  const std::size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return {};
  for (char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return {};
  }
  return name.substr(dash);
}

std::variant<Summary, std::string> Summarise(const Report& report,
                                             std::string_view baseline) {
  Summary summary;
  summary.header = report.header;
  summary.custom_units = report.custom_units;
  // Dropping the suffix lets "BenchmarkX-4" select BenchmarkX at every processor count, not just
  // at 4.
  const std::string_view wanted =
      baseline.substr(0, baseline.size() - ProcessorSuffix(baseline).size());
  summary.baseline = wanted;

  // Per processor suffix, the row of its baseline.
  std::map<std::string, std::size_t> baseline_of;
  std::set<std::string> suffixes;
  for (const Benchmark& benchmark : report.benchmarks) {
    SummaryRow row;
    row.name = benchmark.name;
    row.samples = benchmark.Samples(Metric::kNsPerOp).size();
    for (Metric metric : kMetrics) {
      if (!benchmark.Samples(metric).empty()) {
        row.metrics[Index(metric)] = EstimateMedian(benchmark.Samples(metric));
      }
    }
    row.custom.resize(report.custom_units.size());
    for (std::size_t i = 0; i < row.custom.size(); ++i) {
      if (!benchmark.CustomSamples(i).empty()) {
        row.custom[i] = EstimateMedian(benchmark.CustomSamples(i));
      }
    }
    // Ns() dereferences its optional unchecked, so every benchmark needs at least one ns/op
    // sample.
    row.noisy = IsNoisy(row.Ns());

    const std::size_t index = summary.rows.size();
    const std::string suffix(ProcessorSuffix(row.name));
    suffixes.insert(suffix);
    if (wanted.empty()) {
      // try_emplace keeps an existing entry, and the strict comparison below leaves the earlier
      // row in place on equal medians.
      const auto [slot, first] = baseline_of.try_emplace(suffix, index);
      if (!first && row.Ns().median < summary.rows[slot->second].Ns().median) {
        slot->second = index;
      }
    } else if (std::string_view(row.name).substr(
                   0, row.name.size() - suffix.size()) == wanted) {
      baseline_of[suffix] = index;
    }
    summary.rows.push_back(std::move(row));
  }
  if (baseline_of.empty()) {
    return "no benchmark " + std::string(baseline) + " in " + report.source;
  }

  for (const auto& [suffix, index] : baseline_of) {
    summary.rows[index].is_baseline = true;
  }
  // A second pass, because a row's baseline may come after it in the report. Medians of 150
  // against 120 give 1.25.
  for (SummaryRow& row : summary.rows) {
    const auto found = baseline_of.find(std::string(ProcessorSuffix(row.name)));
    if (found == baseline_of.end()) continue;
    const double base = summary.rows[found->second].Ns().median;
    if (base != 0) row.relative = row.Ns().median / base;
  }
  // Counted over all rows, since baseline_of lacks the processor counts at which the requested
  // baseline did not run.
  if (suffixes.size() == 1) {
    summary.baseline_name = summary.rows[baseline_of.begin()->second].name;
  }
  return summary;
}

}  // namespace benchreport
