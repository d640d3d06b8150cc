// Rendering a table cell by cell into one string.
#include "table.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace benchreport {
namespace {

// Counts code points rather than bytes, so "±3.2%", six bytes long, has width five.
std::size_t TextWidth(std::string_view text) {
  // Every UTF-8 character has exactly one byte that is not a continuation.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Reading past the end of a short row gives an empty string. The fallback is static because the
// function returns a reference, which has to stay valid after the call.
const std::string& Cell(const std::vector<std::string>& row,
                        std::size_t column) {
  static const std::string kEmpty;
  return column < row.size() ? row[column] : kEmpty;
}

std::vector<std::vector<std::string>> TitleAndRows(const Table& table) {
  std::vector<std::vector<std::string>> lines;
  lines.reserve(table.rows.size() + 1);
  // The titles always become the first line, even for a table with no rows, so callers may take
  // front() without checking.
  std::vector<std::string>& titles = lines.emplace_back();
  for (const Column& column : table.columns) titles.push_back(column.title);
  lines.insert(lines.end(), table.rows.begin(), table.rows.end());
  return lines;
}

void AppendCsvCell(std::string_view cell, std::string& out) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    // A quote inside a quoted cell is written twice: say "hi" becomes "say ""hi""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string RenderText(const Table& table) {
  const std::vector<std::vector<std::string>> lines = TitleAndRows(table);
  std::vector<std::size_t> widths(table.columns.size(), 0);
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < widths.size(); ++i) {
      // Only declared columns are measured, so cells beyond the last column are left out of the
      // output.
      widths[i] = std::max(widths[i], TextWidth(Cell(line, i)));
    }
  }
  std::string out;
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string& cell = Cell(line, i);
      // This unsigned subtraction cannot wrap, because widths[i] is the maximum over these same
      // lines.
      const std::string padding(widths[i] - TextWidth(cell), ' ');
      if (i > 0) text += "  ";
      if (table.columns[i].align == Align::kRight) text += padding;
      text += cell;
      if (table.columns[i].align == Align::kLeft) text += padding;
    }
    // When the line is all spaces or empty, the search returns npos, and npos + 1 wraps to 0, so
    // the whole line is erased. When nothing trails, the erase starts at the end and removes
    // nothing.
    text.erase(text.find_last_not_of(' ') + 1);
    out += text;
    out += '\n';
  }
  return out;
}

std::string RenderMarkdown(const Table& table) {
  std::string out;
  auto append_row = [&](const std::vector<std::string>& row) {
    out += '|';
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      out += ' ';
      for (char c : Cell(row, i)) {
        if (c == '|') out += '\\';
        out += c;
      }
      out += " |";
    }
    out += '\n';
  };
  const std::vector<std::vector<std::string>> lines = TitleAndRows(table);
  append_row(lines.front());
  out += '|';
  for (const Column& column : table.columns) {
    out += column.align == Align::kRight ? " ---: |" : " --- |";
  }
  out += '\n';
  for (std::size_t i = 1; i < lines.size(); ++i) append_row(lines[i]);
  return out;
}

std::string RenderCsv(const Table& table) {
  std::string out;
  for (const auto& line : TitleAndRows(table)) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      // Separators follow the column count, not the row's length, so a short row still gets all
      // its commas.
      if (i > 0) out += ',';
      AppendCsvCell(Cell(line, i), out);
    }
    out += '\n';
  }
  return out;
}

}  // namespace benchreport
