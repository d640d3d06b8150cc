/*
 * Turns fitted families into printable output along two paths. CSV fills one table with raw
 * figures and returns at once; text and Markdown build a Document with a rounded table and
 * explanatory notes, which Write then formats.
 */
#include "complexity_view.h"

#include <cstdio>
#include <string>

#include "number_format.h"
#include "table.h"

namespace benchreport {
namespace {

// Takes a fraction: 0.05 becomes "5.0%".
std::string Percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
  return text;
}

// Six significant digits with no unit or padding, so 1234567 becomes "1.23457e+06".
std::string Plain(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

Rendered RenderComplexity(const std::vector<FamilyFit>& fits,
                          const std::string& source, bool name_source,
                          Format format) {
  Rendered rendered;
  // Handled apart because Write is not for CSV. The cells of each row must keep the order of the
  // eight headings, and both close cells stay empty when there is no second model, so that the
  // columns line up.
  if (format == Format::kCsv) {
    Table table{{{"report"},
                 {"family"},
                 {"sizes"},
                 {"model"},
                 {"coefficient"},
                 {"rms_error"},
                 {"close_model"},
                 {"close_rms_error"}},
                {}};
    for (const FamilyFit& fit : fits) {
      table.rows.push_back(
          {source, fit.family.name, std::to_string(fit.family.sizes.size()),
           std::string(ModelName(fit.best.model)), Plain(fit.best.coefficient),
           Plain(fit.best.error),
           fit.close ? std::string(ModelName(fit.close->model)) : "",
           fit.close ? Plain(fit.close->error) : ""});
    }
    rendered.output = RenderCsv(table);
    return rendered;
  }
  Document document;
  if (name_source) document.preamble.push_back("report: " + source);
  Table table{{{"family", Align::kLeft},
               {"sizes"},
               {"fit", Align::kLeft},
               {"coefficient"},
               {"rms"},
               {"note", Align::kLeft}},
              {}};
  // Remembers whether a row carries the "close" mark, so that its explanation is printed only when
  // needed.
  bool any_close = false;
  for (const FamilyFit& fit : fits) {
    std::string note;
    if (fit.close) {
      any_close = true;
      note = "close: " + std::string(ModelName(fit.close->model)) + " " +
             Percent(fit.close->error);
    }
    table.rows.push_back({NameCell(fit.family.name, format),
                          std::to_string(fit.family.sizes.size()),
                          std::string(ModelName(fit.best.model)),
                          FormatValue(fit.best.coefficient, Metric::kNsPerOp),
                          Percent(fit.best.error), note});
  }
  document.tables.push_back(std::move(table));
  document.notes.push_back(
      "fit: ns/op = coefficient * f(n) by least squares over the median "
      "ns/op of each size n (log base 2); rms: the root mean square error "
      "over the mean ns/op");
  if (any_close) {
    // The wording repeats the values of kCloseFactor and kCloseMargin by hand; a change to either
    // constant has to be made here as well.
    document.notes.push_back(
        "close: a second model whose rms is within 1.25 times the fit's plus "
        "one point; the sizes do not tell the two apart");
  }
  rendered.output = Write(document, format);
  return rendered;
}

}  // namespace benchreport
