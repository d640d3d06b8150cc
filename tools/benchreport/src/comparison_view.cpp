// Laying out a comparison: a metric whose every sample is 0 on both sides
// (allocs/op, mostly) is one line instead of a table of zeros.
#include "comparison_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "number_format.h"
#include "printf.h"
#include "summary.h"
#include "table.h"

namespace benchreport {

using harness::detail::Printf;

namespace {

// The caller gives both forms, as no plural is derived: 1 gives "1 benchmark", while 0 and 2 take
// the second form.
std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// An empty value means that the report lacks the key. The bare word none stays distinct from a
// header whose value is the text none, which is shown in quotes.
std::string ValueOrNone(const std::string& value) {
  return value.empty() ? "none" : "\"" + value + "\"";
}

// The lines carry no program name, because they serve two places: the preamble of a document, and
// the CSV form's warnings, which add their own prefix.
std::vector<std::string> ComparisonWarnings(const Comparison& comparison) {
  std::vector<std::string> warnings;
  for (const HeaderDifference& difference : comparison.differences) {
    warnings.push_back(
        "warning: " + difference.key + " differs: " + comparison.old_source +
        " has " + ValueOrNone(difference.old_value) + ", " +
        comparison.new_source + " has " + ValueOrNone(difference.new_value));
  }
  return warnings;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// Gives at most two lines, the old report's first, and none for a side that has no benchmarks of
// its own.
std::vector<std::string> OneSidedLines(const Comparison& comparison) {
  std::vector<std::string> lines;
  if (!comparison.only_old.empty()) {
    lines.push_back("only in " + comparison.old_source + ": " +
                    Joined(comparison.only_old));
  }
  if (!comparison.only_new.empty()) {
    lines.push_back("only in " + comparison.new_source + ": " +
                    Joined(comparison.only_new));
  }
  return lines;
}

// Writes one row per benchmark and metric. Metrics that are 0 throughout keep their rows here,
// unlike in the other formats, and warnings are returned apart from the table so that they do not
// mix with the data.
Rendered ComparisonCsv(const Comparison& comparison) {
  Table table;
  for (const char* title :
       {"old report", "new report", "benchmark", "unit", "old median",
        "old low", "old high", "old samples", "new median", "new low",
        "new high", "new samples", "change (%)", "p", "significant"}) {
    table.columns.push_back({title});
  }
  for (const MetricComparison& metric : comparison.metrics) {
    const std::string& unit = metric.unit;
    for (const ComparisonRow& row : metric.rows) {
      // The reference is good until the next row is added, which happens only after this row's
      // cells are filled.
      std::vector<std::string>& cells = table.rows.emplace_back();
      cells = {comparison.old_source, comparison.new_source, row.name, unit};
      // The cells must follow the order of the titles. Each estimate has to add its median, low
      // and high, so that a row comes to 4 + 3 + 1 + 3 + 1 + 3 = 15 cells.
      AppendCsvEstimate(row.old_value, cells);
      cells.push_back(std::to_string(row.old_value.samples));
      AppendCsvEstimate(row.new_value, cells);
      cells.push_back(std::to_string(row.new_value.samples));
      // The change is stored as a ratio and written in percent: 0.25 becomes 25. When just the old
      // median is 0 it is infinite, and stays so.
      cells.push_back(FormatFull(row.change * 100));
      cells.push_back(FormatFull(row.p));
      cells.push_back(CsvBool(row.significant));
    }
    if (metric.geomean) {
      // The empty cells keep the new mean and the change under their titles, as a mean has no
      // bounds or sample count. The row stops after 13 cells, without p or significance, which
      // belong to single benchmarks.
      table.rows.push_back({comparison.old_source, comparison.new_source,
                            "geomean", unit,
                            FormatFull(metric.geomean->old_value), "", "", "",
                            FormatFull(metric.geomean->new_value), "", "", "",
                            FormatFull(metric.geomean->change * 100)});
    }
  }
  std::vector<std::string> lines = ComparisonWarnings(comparison);
  for (std::string& line : OneSidedLines(comparison)) {
    lines.push_back(std::move(line));
  }
  std::string warnings;
  for (const std::string& line : lines) {
    warnings += "benchreport: " + line + "\n";
  }
  return {RenderCsv(table), warnings};
}

// Both flags gather over all the tables: a call can set them but does not clear them, so the
// caller must start them at false and read them after the last metric.
Table MetricTable(const MetricComparison& metric, Format format,
                  bool& any_without_interval, bool& any_noisy) {
  const std::string& unit = metric.unit;
  const bool noisy_rows =
      std::any_of(metric.rows.begin(), metric.rows.end(),
                  [](const ComparisonRow& row) { return row.noisy; });
  Table table;
  table.columns = {{"benchmark", Align::kLeft},
                   {"old " + unit},
                   {"±", Align::kLeft},
                   {"new " + unit},
                   {"±", Align::kLeft},
                   {"change"},
                   {"p"},
                   {"samples"}};
  // The note column appears only when some row needs it. In such a table the rows that are not
  // noisy end one cell short.
  if (noisy_rows) table.columns.push_back({"note", Align::kLeft});
  any_noisy |= noisy_rows;
  for (const ComparisonRow& row : metric.rows) {
    std::vector<std::string>& cells = table.rows.emplace_back();
    cells.push_back(NameCell(row.name, format));
    // Old before new, to match the column titles. Pointers let one loop fill both sides without
    // copying the estimates.
    for (const Estimate* estimate : {&row.old_value, &row.new_value}) {
      cells.push_back(FormatValue(estimate->median, metric.unit));
      cells.push_back(FormatSpread(RelativeSpread(*estimate)));
      any_without_interval |= !estimate->interval;
    }
    // A change that is not significant shows no figure, so that a difference which may be chance
    // is not read as a result. The p beside it is still given.
    cells.push_back(row.significant ? FormatChange(row.change)
                                    : "no significant change");
    cells.push_back(FormatP(row.p));
    cells.push_back(std::to_string(row.old_value.samples) + "+" +
                    std::to_string(row.new_value.samples));
    if (row.noisy) cells.push_back("noisy");
  }
  if (metric.geomean) {
    // A geometric mean of counts is rarely a count, so it takes the
    // decimals of a time.
    table.rows.push_back(
        {"geomean", FormatValue(metric.geomean->old_value, Metric::kNsPerOp),
         "", FormatValue(metric.geomean->new_value, Metric::kNsPerOp), "",
         FormatChange(metric.geomean->change)});
  }
  return table;
}

}  // namespace

// CSV returns early with its warnings in the second member. The other formats put the warnings
// into the document's preamble, so that member stays empty for them.
Rendered RenderComparison(const Comparison& comparison, Format format) {
  if (format == Format::kCsv) return ComparisonCsv(comparison);

  Document document;
  document.preamble.push_back("old: " + comparison.old_source);
  document.preamble.push_back("new: " + comparison.new_source);
  for (std::string& warning : ComparisonWarnings(comparison)) {
    document.preamble.push_back(std::move(warning));
  }
  for (const HeaderLine& line : comparison.common_header) {
    document.preamble.push_back(HeaderText(line));
  }

  bool any_without_interval = false;
  bool any_noisy = false;
  // Notes on single metrics are held back until the loop ends, so that they follow the general
  // notes on intervals, noise and p.
  std::vector<std::string> geomean_notes;
  std::vector<std::string> direction_notes;
  for (const MetricComparison& metric : comparison.metrics) {
    const std::string& unit = metric.unit;
    // This comes before the check for zeros, so a benchmark's own unit has its direction explained
    // even when it gets no table.
    if (!MetricOfUnit(unit)) {
      direction_notes.push_back(unit + ": a benchmark's own unit; " +
                                (HigherIsBetter(unit) ? "higher" : "lower") +
                                " is better");
    }
    if (metric.all_zero) {
      document.findings.push_back(unit + ": 0 in every sample of both reports");
      continue;
    }
    document.tables.push_back(
        MetricTable(metric, format, any_without_interval, any_noisy));
    // With no geomean, every row had a median of 0 on one side or the other. Otherwise the note
    // counts the rows left out, as in "leaves out 1 benchmark with a median of 0".
    if (metric.left_out_of_geomean > 0) {
      geomean_notes.push_back(
          metric.geomean ? "geomean of " + unit + " leaves out " +
                               Plural(metric.left_out_of_geomean, "benchmark",
                                      "benchmarks") +
                               " with a median of 0"
                         : "no geomean of " + unit + ": every median is 0");
    }
  }

  for (std::string& line : OneSidedLines(comparison)) {
    document.findings.push_back(std::move(line));
  }
  document.notes.push_back(IntervalNote());
  if (any_without_interval) document.notes.push_back(NoIntervalNote());
  if (any_noisy) document.notes.push_back(NoiseNote("an interval"));
  // Two decimals show the present threshold, 0.05, in full. One with more decimals would appear
  // rounded in this note.
  document.notes.push_back(
      Printf("p: two-sided Mann-Whitney U test; a change counts when p <= %.2f",
             kSignificance));
  document.notes.insert(document.notes.end(), geomean_notes.begin(),
                        geomean_notes.end());
  document.notes.insert(document.notes.end(), direction_notes.begin(),
                        direction_notes.end());
  return {Write(document, format), ""};
}

}  // namespace benchreport
