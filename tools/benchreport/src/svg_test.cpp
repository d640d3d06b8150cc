/*
 * Renders charts and parses them back as XML, so each test also proves the output well formed.
 * Elements are then found by tag and class, and their attributes and text compared. Texts are
 * expected in unescaped form, because the parser undoes the entities. The tests cover a single
 * report, the reach and ticks of the axis, and two reports compared.
 */
#include "svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "test_reports.h"
#include "xml_checker.h"

namespace benchreport {
namespace {

using testing_xml::Element;
using testing_xml::FindAll;
using testing_xml::ParseXml;

// Sorted, the second and ninth of these ten values are 2.9 and 3.1, the interval the tooltips are
// expected to show; the extremes 2.8 and 3.2 fall outside it.
const std::vector<double> kTen = {3, 3.1, 2.9, 3, 3.2, 2.8, 3, 3.05, 2.95, 3};

// On a parse failure this logs the error with the whole image and returns null, so callers assert
// on the result before using it.
std::unique_ptr<Element> ParseChart(const std::string& svg) {
  std::string error;
  std::unique_ptr<Element> root = ParseXml(svg, error);
  EXPECT_NE(root, nullptr) << error << "\n" << svg;
  return root;
}

// Reads the number right after the first occurrence of the letter, which must be in the path.
// Parsing stops at the next command letter, so "H320.5M" gives 320.5.
double AfterLetter(const std::string& path, char letter) {
  const std::size_t at = path.find(letter);
  double value = 0;
  std::from_chars(path.data() + at + 1, path.data() + path.size(), value);
  return value;
}

TEST(RenderChartTest, OneBarPerBenchmarkWithWhiskersAndAxes) {
  Report report;
  report.source = "run.txt";
  report.header = {{"pkg", "example.org/x"}};
  report.benchmarks = {MakeBenchmark("BenchmarkA", kTen),
                       MakeBenchmark("BenchmarkB-2", {9, 10, 11}),
                       MakeBenchmark("BenchmarkZero", {0, 0, 0, 0, 0, 0})};
  // The braces form a span of one report from its address and a count.
  const auto root = ParseChart(RenderChart({&report, 1}));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "svg");
  EXPECT_EQ(root->attributes["xmlns"], "http://www.w3.org/2000/svg");
  EXPECT_EQ(root->attributes["width"], "800");

  // A bar's class attribute also holds its colour class, so matching is on one class among
  // several.
  const auto bars = FindAll(*root, "rect", "bar");
  ASSERT_EQ(bars.size(), 3u);
  for (const Element* bar : bars) {
    ASSERT_EQ(bar->children.size(), 1u);
    EXPECT_EQ(bar->children[0]->name, "title");
  }
  EXPECT_EQ(bars[0]->children[0]->text,
            "BenchmarkA: 3.000 ns/op, 95% interval 2.900 to 3.100, "
            "10 samples");
  EXPECT_EQ(bars[1]->children[0]->text,
            "BenchmarkB-2: 10.00 ns/op, too few samples for an "
            "interval, 3 samples");
  // The bar starts at the plot's left edge and x_of(0) is that same edge.
  EXPECT_EQ(bars[2]->attributes.at("width"), "0.0");
  // Three samples get no whisker; the zero bar gets a zero-width one.
  EXPECT_EQ(FindAll(*root, "path", "whisker").size(), 2u);
  EXPECT_TRUE(
      FindAll(*root, "rect", "swatch").empty());  // no legend for one run

  std::vector<std::string> texts;
  for (const Element* text : FindAll(*root, "text"))
    texts.push_back(text->text);
  for (const char* wanted :
       {"example.org/x: median time per operation", "benchmark", "BenchmarkA",
        "BenchmarkB-2", "3.000 ns/op", "10.00 ns/op (no interval)",
        "time per operation (ns/op): median, whisker 95% confidence "
        "interval"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end())
        << wanted;
  }
}

TEST(RenderChartTest, TheAxisReachesPastEveryWhisker) {
  Report report;
  report.source = "run.txt";
  // With ten samples the interval runs from the second to the ninth value, here 2 to 9, so 47 does
  // not affect the axis. With six it spans the full range, so BenchmarkB reaches 100 and sets the
  // scale.
  report.benchmarks = {
      MakeBenchmark("BenchmarkA", {1, 2, 3, 4, 5, 6, 7, 8, 9, 47}),
      MakeBenchmark("BenchmarkB", {1, 1, 1, 1, 1, 100})};
  const auto root = ParseChart(RenderChart({&report, 1}));
  ASSERT_NE(root, nullptr);
  double axis_end = 0;
  // One axis line is vertical and one horizontal; the largest x2 is the right end of the
  // horizontal one.
  for (const Element* line : FindAll(*root, "line", "axis")) {
    axis_end = std::max(axis_end, std::stod(line->attributes.at("x2")));
  }
  const auto whiskers = FindAll(*root, "path", "whisker");
  ASSERT_EQ(whiskers.size(), 2u);
  for (const Element* whisker : whiskers) {
    EXPECT_LE(AfterLetter(whisker->attributes.at("d"), 'H'), axis_end);
  }
  // Gridlines at round values: 0, 20, ..., 100 for an interval up to 100.
  std::vector<std::string> ticks;
  // Tick labels share their middle anchor with both axis titles. The rotated title is excluded by
  // its transform and the other by its length.
  for (const Element* text : FindAll(*root, "text")) {
    if (text->attributes.count("text-anchor") &&
        text->attributes.at("text-anchor") == "middle" &&
        !text->attributes.count("transform") && text->text.size() <= 3) {
      ticks.push_back(text->text);
    }
  }
  EXPECT_EQ(ticks,
            (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
}

TEST(RenderChartTest, ComparisonsPutTheRunsSideBySide) {
  Report old_report;
  old_report.source = "old.txt";
  old_report.benchmarks = {MakeBenchmark("BenchmarkA", kTen),
                           MakeBenchmark("BenchmarkGone", kTen)};
  Report new_report;
  // The markup characters here and in the benchmark name below would break the XML if they were
  // written unescaped.
  new_report.source = "new & <improved>.txt";
  new_report.benchmarks = {MakeBenchmark("BenchmarkA", kTen),
                           MakeBenchmark("BenchmarkB&<\"'", kTen)};
  const Report reports[] = {old_report, new_report};
  const auto root = ParseChart(RenderChart(reports));
  ASSERT_NE(root, nullptr);
  // BenchmarkA has a bar in both reports, while the other two benchmarks have one each.
  EXPECT_EQ(FindAll(*root, "rect", "bar").size(), 4u);
  EXPECT_EQ(FindAll(*root, "rect", "s0").size(), 3u);  // two bars and a swatch
  EXPECT_EQ(FindAll(*root, "rect", "s1").size(), 3u);
  EXPECT_EQ(FindAll(*root, "rect", "swatch").size(), 2u);
  const auto bars = FindAll(*root, "rect", "bar");
  // Bars are written benchmark by benchmark and by report within each, so the second one is
  // BenchmarkA in the new report. With several reports the tooltip includes the source.
  EXPECT_EQ(bars[1]->children[0]->text,
            "BenchmarkA (new & <improved>.txt): 3.000 ns/op, 95% interval "
            "2.900 to 3.100, 10 samples");
  std::vector<std::string> texts;
  for (const Element* text : FindAll(*root, "text"))
    texts.push_back(text->text);
  // A benchmark found in only one of the reports still gets its name on the axis.
  for (const char* wanted : {"old: old.txt", "new: new & <improved>.txt",
                             "BenchmarkB&<\"'", "BenchmarkGone"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end())
        << wanted;
  }
}

}  // namespace
}  // namespace benchreport
