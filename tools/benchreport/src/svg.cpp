// Laying out the chart in fixed pixel units.
//
// The image is 800 pixels wide and as tall as its bars need. Text widths are
// estimated at 7 pixels a character for the 12-pixel sans-serif font, enough
// to leave room for the longest benchmark name without measuring glyphs. The
// axis ends at the first round value (1, 2 or 5 times a power of ten, a
// step) at or past the largest interval end, so no whisker runs off the
// plot.
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "number_format.h"
#include "printf.h"
#include "statistics.h"

namespace benchreport {

using harness::detail::Printf;

namespace {

constexpr double kWidth = 800;
constexpr double kCharWidth = 7;
constexpr double kBarHeight = 16;
constexpr double kBarGap = 2;
// Applied both above and below a benchmark's group of bars.
constexpr double kGroupPadding = 7;
constexpr double kValueRoom = 110;  // right of the plot, for value labels
constexpr double kAxisRoom = 50;    // below the plot, for ticks and title
// Reports take these in order and start over after the last, so a seventh report looks like the
// first.
constexpr const char* kColours[] = {"#4e79a7", "#f28e2b", "#59a14f",
                                    "#e15759", "#76b7b2", "#edc948"};
constexpr std::size_t kColourCount = std::size(kColours);

// Covers the characters that are special in XML text and in quoted attributes. Each input
// character is handled once, so the ampersands it produces are not escaped again; calling it twice
// on the same text would do just that.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// One benchmark across the reports. per_report has a slot for each report, in their order, and
// stays nullopt where the report lacks the benchmark.
struct Row {
  std::string name;
  std::vector<std::optional<Estimate>> per_report;
};

std::vector<Row> Rows(std::span<const Report> reports) {
  std::vector<Row> rows;
  // The keys view names held by the reports, not the copies in rows: growing that vector can move
  // its strings and leave such views dangling.
  std::unordered_map<std::string_view, std::size_t> index_of;
  for (std::size_t r = 0; r < reports.size(); ++r) {
    for (const Benchmark& benchmark : reports[r].benchmarks) {
      // rows.size() is the index the new row will get if the name is new. For a known name
      // try_emplace changes nothing and returns the index already stored.
      auto [found, added] = index_of.try_emplace(benchmark.name, rows.size());
      if (added) {
        rows.push_back({benchmark.name,
                        std::vector<std::optional<Estimate>>(reports.size())});
      }
      // If a report lists the same name twice, the later entry replaces the earlier one.
      rows[found->second].per_report[r] =
          EstimateMedian(benchmark.Samples(Metric::kNsPerOp));
    }
  }
  return rows;
}

// The step between gridlines: about five of them up to `largest`.
double GridStep(double largest) {
  const double raw = largest / 5;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (raw <= factor * power) return factor * power;
  }
  // Reached when the raw step is over five times the power: 300 gives 60, which rounds up to 100.
  return 10 * power;
}

// A gridline's value with the decimals its step needs ("0.5", "20").
std::string TickText(double value, double step) {
  // A step of 0.5 has logarithm -0.3, whose floor -1 asks for one decimal; 20 would give a
  // negative count, which is clamped to 0. The small addend keeps a logarithm that lands just
  // under a whole number, as 0.001 might, from costing an extra decimal.
  const int decimals =
      std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  return Printf("%.*f", decimals, value);
}

std::string SeriesLabel(std::span<const Report> reports, std::size_t r) {
  // Exactly two reports are treated as a before and after comparison, in that order.
  if (reports.size() == 2) {
    return (r == 0 ? "old: " : "new: ") + reports[r].source;
  }
  return reports[r].source;
}

}  // namespace

// Works out the geometry first, because the image height and the axis scale go into the output
// before the bars do. Elements are then appended in painting order, since SVG draws later ones on
// top: gridlines lie under the bars, and each whisker lies over its own bar.
std::string RenderChart(std::span<const Report> reports) {
  const std::vector<Row> rows = Rows(reports);
  const std::size_t series = reports.size();

  std::size_t longest_name = 9;  // "benchmark"
  double largest = 0;
  for (const Row& row : rows) {
    longest_name = std::max(longest_name, row.name.size());
    for (const auto& estimate : row.per_report) {
      if (!estimate) continue;
      // The interval's upper end is never below the median, so it alone decides how far this bar
      // needs the axis to reach.
      largest = std::max(largest, estimate->interval ? estimate->interval->high
                                                     : estimate->median);
    }
  }
  // With no rows or only zero medians, GridStep would take the logarithm of 0 and x_of would
  // divide by 0. Any positive end will do, as the bars have no width.
  if (largest == 0) largest = 1;
  const double step = GridStep(largest);
  // Rounds up to a whole number of steps: 47 has step 10, and 4.7 steps become 5, so the axis ends
  // at 50. The subtraction stops a quotient a hair above a whole number from adding an empty step.
  const double axis_end = step * std::ceil(largest / step - 1e-9);

  // The cap keeps long names from eating the plot: at 360 the plot starts at 400 and still has 800
  // - 400 - 110 = 290 pixels.
  const double label_width =
      std::min(360.0, static_cast<double>(longest_name) * kCharWidth);
  const double plot_left = 30 + label_width + 10;
  const double plot_width = kWidth - plot_left - kValueRoom;
  const double legend_height = series > 1 ? 22 : 0;
  const double plot_top = 44 + legend_height;
  // Gaps lie only between bars, so two reports need 2 * 16 + 2 + 14 = 48 pixels. The count is
  // unsigned, so series - 1 relies on there being at least one report.
  const double group_height = static_cast<double>(series) * kBarHeight +
                              static_cast<double>(series - 1) * kBarGap +
                              2 * kGroupPadding;
  const double plot_height = static_cast<double>(rows.size()) * group_height;
  const double height = plot_top + plot_height + kAxisRoom;
  auto x_of = [&](double value) {
    return plot_left + value / axis_end * plot_width;
  };

  std::string title = "Median time per operation";
  // Only the first report's header is consulted, and its first "pkg" line wins.
  for (const HeaderLine& line : reports.front().header) {
    if (line.key == "pkg") {
      title = line.value + ": median time per operation";
      break;
    }
  }

  std::string svg = Printf(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" "
      "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" "
      "font-size=\"12\">\n",
      kWidth, height, kWidth, height);
  svg += "<title>" + Escaped(title) + "</title>\n<style>\n";
  // Rules for the whole palette are written, however few reports there are, so any r %
  // kColourCount used below has one.
  for (std::size_t r = 0; r < kColourCount; ++r) {
    svg += Printf(".s%zu { fill: %s; }\n", r, kColours[r]);
  }
  svg +=
      ".whisker { stroke: #222; stroke-width: 1.5; fill: none; }\n"
      ".grid { stroke: #ddd; }\n"
      ".axis { stroke: #444; }\n"
      ".title { font-size: 15px; font-weight: bold; }\n"
      "</style>\n";
  svg += Printf("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n",
                kWidth, height);
  svg += Printf("<text class=\"title\" x=\"%.1f\" y=\"24\">%s</text>\n",
                plot_left, Escaped(title).c_str());

  if (series > 1) {
    double x = plot_left;
    for (std::size_t r = 0; r < series; ++r) {
      const std::string label = SeriesLabel(reports, r);
      svg += Printf(
          "<rect class=\"swatch s%zu\" x=\"%.1f\" y=\"%.1f\" width=\"12\" "
          "height=\"12\"/>\n<text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
          r % kColourCount, x, plot_top - 28, x + 17, plot_top - 18,
          Escaped(label).c_str());
      // Moves past the swatch, the estimated text and a gap of 20. The length is that of the
      // unescaped label, as an entity such as "&amp;" is drawn as one character.
      x += 17 + static_cast<double>(label.size()) * kCharWidth + 20;
    }
  }

  const double plot_bottom = plot_top + plot_height;
  // Repeated addition can drift slightly past axis_end, and the tolerance keeps the last gridline
  // from being lost to that.
  for (double tick = 0; tick <= axis_end * (1 + 1e-9); tick += step) {
    const double x = x_of(tick);
    svg += Printf(
        "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" "
        "y2=\"%.1f\"/>\n<text x=\"%.1f\" y=\"%.1f\" "
        "text-anchor=\"middle\">%s</text>\n",
        x, plot_top, x, plot_bottom, x, plot_bottom + 16,
        TickText(tick, step).c_str());
  }

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const double group_top = plot_top + static_cast<double>(i) * group_height;
    svg += Printf(
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" "
        "dominant-baseline=\"middle\">%s</text>\n",
        plot_left - 8, group_top + group_height / 2, Escaped(row.name).c_str());
    for (std::size_t r = 0; r < series; ++r) {
      const std::optional<Estimate>& estimate = row.per_report[r];
      // Leaves the report's place in the group empty instead of closing it up, so bar positions
      // mean the same report in each group.
      if (!estimate) continue;
      const double top = group_top + kGroupPadding +
                         static_cast<double>(r) * (kBarHeight + kBarGap);
      const double middle = top + kBarHeight / 2;
      const std::string median =
          FormatValue(estimate->median, Metric::kNsPerOp);
      std::string tooltip = row.name;
      if (series > 1) tooltip += " (" + reports[r].source + ")";
      tooltip += ": " + median + " ns/op";
      // Starts at the end of the bar and is moved right below if the whisker reaches further, so
      // that the value label does not overlap it.
      double label_x = x_of(estimate->median);
      if (estimate->interval) {
        tooltip += ", 95% interval " +
                   FormatValue(estimate->interval->low, Metric::kNsPerOp) +
                   " to " +
                   FormatValue(estimate->interval->high, Metric::kNsPerOp);
      } else {
        tooltip += ", too few samples for an interval";
      }
      tooltip += Printf(", %zu samples", estimate->samples);
      svg += Printf(
          "<rect class=\"bar s%zu\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
          "height=\"%.0f\"><title>%s</title></rect>\n",
          r % kColourCount, plot_left, top, x_of(estimate->median) - plot_left,
          kBarHeight, Escaped(tooltip).c_str());
      if (estimate->interval) {
        const double low = x_of(estimate->interval->low);
        const double high = x_of(estimate->interval->high);
        // A horizontal stroke from low to high at the bar's middle, then a 10-pixel vertical cap
        // at each end. H and V take absolute coordinates.
        svg += Printf(
            "<path class=\"whisker\" d=\"M%.1f %.1fH%.1fM%.1f %.1fV%.1fM%.1f "
            "%.1fV%.1f\"/>\n",
            low, middle, high, low, middle - 5, middle + 5, high, middle - 5,
            middle + 5);
        label_x = std::max(label_x, high);
      }
      svg += Printf(
          "<text x=\"%.1f\" y=\"%.1f\" dominant-baseline=\"middle\">%s "
          "ns/op%s</text>\n",
          label_x + 6, middle, median.c_str(),
          estimate->interval ? "" : " (no interval)");
    }
  }

  svg += Printf(
      "<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n"
      "<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" "
      "y2=\"%.1f\"/>\n",
      plot_left, plot_top, plot_left, plot_bottom, plot_left, plot_bottom,
      plot_left + plot_width, plot_bottom);
  // The percent sign is doubled because the text is a format string.
  svg += Printf(
      "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">time per operation "
      "(ns/op): median, whisker 95%% confidence interval</text>\n",
      plot_left + plot_width / 2, plot_bottom + 38);
  // The translation comes first, so the text turns about its own anchor at x = 16 and reads
  // upwards, centred on the plot.
  svg += Printf(
      "<text transform=\"translate(16 %.1f) rotate(-90)\" "
      "text-anchor=\"middle\">benchmark</text>\n",
      plot_top + plot_height / 2);
  svg += "</svg>\n";
  return svg;
}

}  // namespace benchreport
