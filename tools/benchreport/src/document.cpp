// Writing a document as lines and aligned or Markdown tables.
#include "document.h"

#include "number_format.h"
#include "printf.h"
#include "summary.h"

namespace benchreport {

using harness::detail::Printf;

// Joins the parts in a fixed order: preamble, tables, findings, notes. Each part brings its own
// blank line before it, so empty ones leave no gap.
std::string Write(const Document& document, Format format) {
  const bool markdown = format == Format::kMarkdown;
  std::string out;
  // Markdown needs the list marker, since plain consecutive lines would run together into one
  // paragraph.
  auto append_lines = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (markdown) out += "- ";
      out += line;
      out += '\n';
    }
  };
  append_lines(document.preamble);
  for (const Table& table : document.tables) {
    // Skipped when nothing has been written yet, so a document without a preamble doesn't open
    // with a blank line.
    if (!out.empty()) out += '\n';
    out += markdown ? RenderMarkdown(table) : RenderText(table);
  }
  for (const auto* lines : {&document.findings, &document.notes}) {
    if (lines->empty()) continue;
    out += '\n';
    append_lines(*lines);
  }
  return out;
}

std::string NameCell(const std::string& name, Format format) {
  return format == Format::kMarkdown ? "`" + name + "`" : name;
}

std::string HeaderText(const HeaderLine& line) {
  return line.key + ": " + line.value;
}

std::string IntervalNote() {
  return "±: 95% confidence interval of the median, from order statistics";
}

std::string NoIntervalNote() {
  return Printf(
      "±?: fewer than %zu samples, too few for an interval; run with "
      "-test.count=%zu or more",
      kMinIntervalSamples, kMinIntervalSamples);
}

// The limit is a fraction and is printed as a whole percentage, rounded if need be.
std::string NoiseNote(const char* what) {
  return Printf(
      "noisy: %s reaches further than %.0f%% from the median; rerun on a "
      "quiet machine",
      what, kNoiseLimit * 100);
}

std::string CsvBool(bool value) { return value ? "true" : "false"; }

// Always adds three cells, because a missing interval must not shift the columns that follow.
void AppendCsvEstimate(const Estimate& estimate,
                       std::vector<std::string>& row) {
  row.push_back(FormatFull(estimate.median));
  row.push_back(estimate.interval ? FormatFull(estimate.interval->low) : "");
  row.push_back(estimate.interval ? FormatFull(estimate.interval->high) : "");
}

}  // namespace benchreport
