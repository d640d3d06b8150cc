// A table of text cells and its three written forms: aligned plain text,
// Markdown and CSV.
//
// The table knows nothing of benchmarks; the summary and comparison views
// fill it, and the same table prints in whichever form was asked for.
#ifndef BENCHREPORT_SRC_TABLE_H_
#define BENCHREPORT_SRC_TABLE_H_

#include <string>
#include <vector>

namespace benchreport {

enum class Align { kLeft, kRight };

struct Column {
  std::string title;
  Align align = Align::kRight;
};

struct Table {
  std::vector<Column> columns;
  // Each row has one cell per column; a missing cell at the end reads as
  // empty.
  std::vector<std::vector<std::string>> rows;
};

// The titles and then each row, one line each, every column padded to its
// widest cell (widths in characters of UTF-8 text, so "±" counts as one)
// and columns two spaces apart. Trailing spaces are dropped.
std::string RenderText(const Table& table);

// A Markdown table: the title row, the alignment row ("---" or "---:"), then
// the rows; a '|' in a cell is written "\|".
std::string RenderMarkdown(const Table& table);

// Comma-separated values: the titles, then the rows. A cell holding a comma,
// a double quote or a line break is quoted, its quotes doubled.
std::string RenderCsv(const Table& table);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_TABLE_H_
