/*
 * Checks the three renderers by comparing their whole output with literal strings, so a change of
 * even one space or line break fails a test. The text and Markdown tests share one sample table,
 * while the CSV test builds its own from cells that need quoting.
 */
#include "table.h"

#include <gtest/gtest.h>

namespace benchreport {
namespace {

// The second row lacks its last cell and the third has an empty one, so both must render alike.
Table Sample() {
  Table table;
  table.columns = {{"name", Align::kLeft},
                   {"value"},
                   {"±", Align::kLeft},
                   {"note", Align::kLeft}};
  table.rows = {{"BenchmarkLonger", "1.5", "±3.2%", "noisy"},
                {"B", "1234", "±?"},
                {"a|b", "7", "±10%", ""}};
  return table;
}

TEST(RenderTextTest, PadsColumnsAndDropsTrailingSpaces) {
  // The widths come out as 15, 5, 5 and 5, set by "BenchmarkLonger", "value", "±3.2%" and "noisy".
  EXPECT_EQ(RenderText(Sample()),
            "name             value  ±      note\n"
            "BenchmarkLonger    1.5  ±3.2%  noisy\n"
            "B                 1234  ±?\n"
            "a|b                  7  ±10%\n");
}

TEST(RenderMarkdownTest, AlignsAndEscapesPipes) {
  EXPECT_EQ(RenderMarkdown(Sample()),
            "| name | value | ± | note |\n"
            "| --- | ---: | --- | --- |\n"
            "| BenchmarkLonger | 1.5 | ±3.2% | noisy |\n"
            "| B | 1234 | ±? |  |\n"
            "| a\\|b | 7 | ±10% |  |\n");
}

TEST(RenderCsvTest, QuotesOnlyWhereNeeded) {
  Table table;
  table.columns = {{"benchmark"}, {"value"}};
  table.rows = {{"plain", "1"},
                {"with,comma", "2"},
                {"with \"quote\"", "3"},
                {"line\nbreak", ""}};
  EXPECT_EQ(RenderCsv(table),
            "benchmark,value\n"
            "plain,1\n"
            "\"with,comma\",2\n"
            "\"with \"\"quote\"\"\",3\n"
            "\"line\nbreak\",\n");
}

}  // namespace
}  // namespace benchreport
