// A document: what benchreport prints for a view, before it is put in a
// format. Lines above (the reports' header lines and warnings), tables, and
// lines below: findings that the tables leave out, then notes saying what
// the marks in the tables mean.
//
// Text and Markdown are for people and print all of it; a Markdown document
// shows its lines as lists. CSV is for programs: a view writes one table of
// raw figures instead, and its warnings go to standard error so that the
// output stays one table.
#ifndef BENCHREPORT_SRC_DOCUMENT_H_
#define BENCHREPORT_SRC_DOCUMENT_H_

#include <string>
#include <vector>

#include "report_parser.h"
#include "statistics.h"
#include "table.h"

namespace benchreport {

enum class Format { kText, kCsv, kMarkdown };

struct Rendered {
  std::string output;    // for standard output
  std::string warnings;  // lines for standard error; only CSV has any
};

struct Document {
  std::vector<std::string> preamble;  // header lines and warnings
  std::vector<Table> tables;
  std::vector<std::string> findings;  // what the tables leave out
  std::vector<std::string> notes;     // what the marks in the tables mean
};

// `document` as text or Markdown, its parts a blank line apart. Not for CSV.
std::string Write(const Document& document, Format format);

// A benchmark name as a table cell: in a code span for Markdown, which would
// otherwise read the underscores of Benchmark_a_b as emphasis.
std::string NameCell(const std::string& name, Format format);

// "key: value".
std::string HeaderText(const HeaderLine& line);

// The notes on "±", "±?" and on noise, where `what` is what reaches too far
// ("the ns/op interval").
std::string IntervalNote();
std::string NoIntervalNote();
std::string NoiseNote(const char* what);

// "true" or "false".
std::string CsvBool(bool value);

// The three CSV cells of an estimate: median, interval low and interval high
// (the last two empty without an interval).
void AppendCsvEstimate(const Estimate& estimate, std::vector<std::string>& row);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_DOCUMENT_H_
