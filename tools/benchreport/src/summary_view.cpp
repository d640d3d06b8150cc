// Laying out a summary: columns other than ns/op only when some benchmark
// has them, the note column only when some row is noisy.
#include "summary_view.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "number_format.h"
#include "table.h"

namespace benchreport {
namespace {

// A column group of the summary: one of the harness's units or one of the
// benchmarks' own.
struct UnitColumn {
  // Serves as the column title and also tells FormatValue how to format the median.
  std::string unit;
  std::optional<Metric> metric;  // nullopt for a benchmark's own unit
  std::size_t custom_index = 0;  // into Summary::custom_units

  // Returns a reference into the row, so it must not outlive the row. custom_index is not checked
  // here and has to be valid for row.custom as well as for the summary's list of units.
  const std::optional<Estimate>& Of(const SummaryRow& row) const {
    return metric ? row.metrics[Index(*metric)] : row.custom[custom_index];
  }
};

// ns/op, the harness's other units in their column order and then the
// benchmarks' own in the order first seen, each only when some row has it.
std::vector<UnitColumn> SummaryColumns(const Summary& summary) {
  // ns/op is added without the presence check that the later columns go through, so it comes first
  // in any summary.
  std::vector<UnitColumn> columns = {
      {std::string(Unit(Metric::kNsPerOp)), Metric::kNsPerOp}};
  const auto add_if_present = [&](UnitColumn column) {
    if (std::any_of(summary.rows.begin(), summary.rows.end(),
                    [&](const SummaryRow& row) {
                      return column.Of(row).has_value();
                    })) {
      columns.push_back(std::move(column));
    }
  };
  for (Metric metric : kMetrics) {
    // ns/op is already in the list and would otherwise appear twice.
    if (metric != Metric::kNsPerOp) {
      add_if_present({std::string(Unit(metric)), metric});
    }
  }
  for (std::size_t i = 0; i < summary.custom_units.size(); ++i) {
    // The index is the position in custom_units, not in the resulting columns, so it stays right
    // when an earlier unit is left out.
    add_if_present({summary.custom_units[i], std::nullopt, i});
  }
  return columns;
}

// The relative-cost column's title and the note that says what it is
// relative to.
std::pair<std::string, std::string> RelativeTitleAndNote(
    const Summary& summary) {
  // A baseline_name means one row serves as the baseline for the table, so the title can name it
  // in full. The requested baseline still decides the wording: when it is empty the name was
  // chosen for being the fastest, and the note says so.
  if (!summary.baseline_name.empty()) {
    const std::string& name = summary.baseline_name;
    return {"vs " + name,
            "vs " + name + ": time per operation against " + name +
                (summary.baseline.empty() ? ", the fastest" : "")};
  }
  if (summary.baseline.empty()) {
    return {"vs fastest",
            "vs fastest: time per operation against the fastest benchmark at "
            "the same processor count"};
  }
  // A baseline was asked for but stands for several rows, one per processor count, so the title
  // uses the requested name and the note adds the condition.
  return {"vs " + summary.baseline,
          "vs " + summary.baseline + ": time per operation against " +
              summary.baseline + " at the same processor count"};
}

// Builds the header and then each row in the same order; the two must change together. A row has
// two leading cells, three per unit and three closing ones, so two units make 2 + 6 + 3 = 11
// columns.
Rendered SummaryCsv(const Summary& summary) {
  Table table;
  table.columns.push_back({"benchmark", Align::kLeft});
  table.columns.push_back({"samples"});
  const std::vector<UnitColumn> units = SummaryColumns(summary);
  for (const UnitColumn& column : units) {
    table.columns.push_back({column.unit});
    table.columns.push_back({column.unit + " low"});
    table.columns.push_back({column.unit + " high"});
  }
  table.columns.push_back({"relative"});
  table.columns.push_back({"baseline"});
  table.columns.push_back({"noisy"});
  for (const SummaryRow& row : summary.rows) {
    std::vector<std::string>& cells = table.rows.emplace_back();
    cells.push_back(row.name);
    cells.push_back(std::to_string(row.samples));
    for (const UnitColumn& column : units) {
      if (const auto& estimate = column.Of(row)) {
        AppendCsvEstimate(*estimate, cells);
      } else {
        // Three blanks stand in for the median and both interval ends, keeping the later cells
        // under their titles.
        cells.insert(cells.end(), 3, "");
      }
    }
    // CSV leaves a missing ratio empty, where the table layout prints "n/a".
    cells.push_back(row.relative ? FormatFull(*row.relative) : "");
    cells.push_back(CsvBool(row.is_baseline));
    cells.push_back(CsvBool(row.noisy));
  }
  return {RenderCsv(table), ""};
}

}  // namespace

Rendered RenderSummary(const Summary& summary, Format format) {
  // CSV takes its own path, which leaves out the header lines and the notes.
  if (format == Format::kCsv) return SummaryCsv(summary);

  Document document;
  for (const HeaderLine& line : summary.header) {
    document.preamble.push_back(HeaderText(line));
  }
  const std::vector<UnitColumn> units = SummaryColumns(summary);
  const auto [relative_title, relative_note] = RelativeTitleAndNote(summary);
  // Needed before the columns are laid out, since it decides whether the note column exists.
  const bool any_noisy =
      std::any_of(summary.rows.begin(), summary.rows.end(),
                  [](const SummaryRow& row) { return row.noisy; });

  Table table;
  table.columns.push_back({"benchmark", Align::kLeft});
  table.columns.push_back({"samples"});
  for (const UnitColumn& column : units) {
    table.columns.push_back({column.unit});
    table.columns.push_back({"±", Align::kLeft});
  }
  table.columns.push_back({relative_title});
  if (any_noisy) table.columns.push_back({"note", Align::kLeft});

  // Set while the rows are filled, so that the notes added after the table explain only marks that
  // really appear in it.
  bool any_without_interval = false;
  bool any_without_relative = false;
  for (const SummaryRow& row : summary.rows) {
    std::vector<std::string>& cells = table.rows.emplace_back();
    cells.push_back(NameCell(row.name, format));
    cells.push_back(std::to_string(row.samples));
    for (const UnitColumn& column : units) {
      const std::optional<Estimate>& estimate = column.Of(row);
      if (!estimate) {
        // Blank value and spread cells. Skipping the rest also keeps any_without_interval unset,
        // because an empty cell shows no mark that needs explaining.
        cells.insert(cells.end(), 2, "");
        continue;
      }
      cells.push_back(FormatValue(estimate->median, column.unit));
      // Without an interval the spread is nullopt, which FormatSpread turns into the "±?" that
      // NoIntervalNote explains.
      cells.push_back(FormatSpread(RelativeSpread(*estimate)));
      any_without_interval |= !estimate->interval;
    }
    cells.push_back(row.relative ? FormatRatio(*row.relative) : "n/a");
    any_without_relative |= !row.relative;
    // A row that is not noisy stops one cell short when the note column exists, so Write has to
    // accept rows shorter than the column list.
    if (row.noisy) cells.push_back("noisy");
  }
  document.tables.push_back(std::move(table));

  document.notes.push_back(IntervalNote());
  if (any_without_interval) document.notes.push_back(NoIntervalNote());
  if (any_noisy) document.notes.push_back(NoiseNote("the ns/op interval"));
  document.notes.push_back(relative_note);
  if (any_without_relative) {
    // Both reasons share one note because relative is nullopt in either case and does not tell
    // which applied.
    document.notes.push_back(
        "n/a: no baseline at that processor count, or its median is 0");
  }
  return {Write(document, format), ""};
}

}  // namespace benchreport
