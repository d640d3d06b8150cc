// Reading a run report in one pass over its lines.
//
// Each line is cut into fields at runs of spaces and tabs without copying;
// only a benchmark seen for the first time and a line with a benchmark's own
// units allocate, and later lines find the benchmark through a hash map keyed
// by the name's view, so a long report costs little more than reading its
// bytes.
#include "report_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json_value.h"

namespace benchreport {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// A name, a count and up to 16 value-unit pairs: far more than any report
// prints, and a fixed array spares each line an allocation.
constexpr std::size_t kMaxFields = 2 + 2 * 16;

struct Fields {
  std::array<std::string_view, kMaxFields> field;
  std::size_t count = 0;
  bool overflow = false;
};

Fields Split(std::string_view line, Fields fields = {}) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (fields.count == kMaxFields) {
      fields.overflow = true;
      break;
    }
    fields.field[fields.count++] = line.substr(start, i - start);
  }
  return fields;
}

// "BenchmarkX", "Benchmark_x" and "Benchmark" itself name benchmarks;
// "Benchmarking" is a word.
bool IsBenchmarkName(std::string_view field) {
  constexpr std::string_view kPrefix = "Benchmark";
  return field.starts_with(kPrefix) &&
         (field.size() == kPrefix.size() || !IsLower(field[kPrefix.size()]));
}

// The fields of a line that may be a result: the harness ends the name
// field with a tab, and a name may hold spaces (a template instance,
// "BenchmarkFill<int, 8>"), so on a line with a tab the name is all before
// the first one, without its padding. A line without one is cut at every
// blank.
Fields SplitResult(std::string_view line) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos || !IsBenchmarkName(line)) {
    return Split(line);
  }
  std::string_view name = line.substr(0, tab);
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  Fields fields;
  fields.field[0] = name;
  fields.count = 1;
  return Split(line.substr(tab + 1), fields);
}

std::optional<HeaderLine> ParseHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsLower(line[0]) ||
      colon + 1 == line.size() || line[colon + 1] != ' ') {
    return std::nullopt;
  }
  for (char c : line.substr(0, colon)) {
    if (IsBlank(c) || IsUpper(c)) return std::nullopt;
  }
  std::string_view value = line.substr(colon + 2);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  return HeaderLine{std::string(line.substr(0, colon)), std::string(value)};
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

// The metrics of one result line, or the reason it is not one.
struct Figures {
  std::array<std::optional<double>, kMetricCount> value;
  std::vector<std::pair<std::string_view, double>> custom;  // line order
  std::string error;
};

// Reads the figures from fields.field[first], the iteration count, on.
Figures ParseFigures(const Fields& fields, std::size_t first) {
  Figures figures;
  const std::string_view count_text = fields.field[first];
  std::int64_t count = 0;
  const auto [count_end, count_error] = std::from_chars(
      count_text.data(), count_text.data() + count_text.size(), count);
  if (count_error != std::errc() ||
      count_end != count_text.data() + count_text.size() || count <= 0) {
    figures.error =
        "iteration count " + Quoted(count_text) + " is not a positive integer";
    return figures;
  }
  if (fields.overflow) {
    figures.error = "too many fields";
    return figures;
  }
  for (std::size_t i = first + 1; i < fields.count; i += 2) {
    const std::string_view text = fields.field[i];
    if (i + 1 == fields.count) {
      figures.error = "value " + Quoted(text) + " has no unit";
      return figures;
    }
    const std::string_view unit = fields.field[i + 1];
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
      figures.error = "value " + Quoted(text) + " for " + std::string(unit) +
                      " is not a number";
      return figures;
    }
    if (value < 0) {
      figures.error = "value " + Quoted(text) + " for " + std::string(unit) +
                      " is negative";
      return figures;
    }
    const std::optional<Metric> metric = MetricOfUnit(unit);
    bool twice = false;
    if (metric) {
      std::optional<double>& slot = figures.value[Index(*metric)];
      twice = slot.has_value();
      slot = value;
    } else {
      twice = std::any_of(figures.custom.begin(), figures.custom.end(),
                          [&](const auto& pair) { return pair.first == unit; });
      figures.custom.emplace_back(unit, value);
    }
    if (twice) {
      figures.error = std::string(unit) + " given twice";
      return figures;
    }
  }
  if (!figures.value[Index(Metric::kNsPerOp)]) {
    figures.value[Index(Metric::kNsPerOp)] = 0.0;
  }
  return figures;
}

// Whether `line` starts with the name field the harness prints before a
// measurement: the name, padding spaces, a tab.
bool StartsWithNameField(std::string_view line, std::string_view name) {
  std::size_t i = name.size();
  while (i < line.size() && line[i] == ' ') ++i;
  return i < line.size() && line[i] == '\t';
}

// The name field of a result line whose figures have not come yet: a plain
// run prints the field before it measures, so what the benchmark prints
// meanwhile goes between the field and the figures. `error` is why the line
// itself is no result, reported only if no figures follow. An empty name
// means that no field is open.
struct OpenField {
  std::string_view name;
  int line = 0;
  std::string error;
};

struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>()(text);
  }
};

// The JSON report's members for the harness's own metrics.
constexpr std::array<std::pair<std::string_view, Metric>, kMetricCount>
    kJsonMembers{{{"ns_per_op", Metric::kNsPerOp},
                  {"cpu_ns_per_op", Metric::kCpuNsPerOp},
                  {"mb_per_s", Metric::kMbPerS},
                  {"bytes_per_op", Metric::kBytesPerOp},
                  {"allocs_per_op", Metric::kAllocsPerOp},
                  {"instructions_per_op", Metric::kInstructionsPerOp},
                  {"cycles_per_op", Metric::kCyclesPerOp},
                  {"branch_misses_per_op", Metric::kBranchMissesPerOp}}};

// Why `value`, the figure for `unit`, cannot be taken, or empty.
std::string FigureError(const JsonValue& value, std::string_view unit) {
  if (value.kind != JsonValue::Kind::kNumber) {
    return "value for " + std::string(unit) + " is not a number";
  }
  if (value.number < 0) {
    return "value for " + std::string(unit) + " is negative";
  }
  return "";
}

// The figures of a result event, as its line in the text report gives them.
Figures EventFigures(const JsonValue& event) {
  Figures figures;
  const JsonValue* n = event.Find("n");
  if (n == nullptr || n->kind != JsonValue::Kind::kNumber || n->number < 1 ||
      n->number != std::floor(n->number)) {
    figures.error = "result event without a positive iteration count";
    return figures;
  }
  for (const auto& [member, metric] : kJsonMembers) {
    const JsonValue* value = event.Find(member);
    if (value == nullptr) continue;
    figures.error = FigureError(*value, Unit(metric));
    if (!figures.error.empty()) return figures;
    figures.value[Index(metric)] = value->number;
  }
  if (!figures.value[Index(Metric::kNsPerOp)]) {
    figures.error = "result event without ns_per_op";
    return figures;
  }
  if (const JsonValue* metrics = event.Find("metrics")) {
    for (const auto& [unit, value] : metrics->members) {
      figures.error = FigureError(value, unit);
      if (!figures.error.empty()) return figures;
      if (const std::optional<Metric> metric = MetricOfUnit(unit)) {
        figures.value[Index(*metric)] = value.number;
      } else {
        figures.custom.emplace_back(unit, value.number);
      }
    }
  }
  return figures;
}

// The name a result event's line shows: "name-procs", or the bare name for
// one processor.
std::string EventName(const JsonValue& event) {
  const JsonValue* name = event.Find("benchmark");
  if (name == nullptr || name->kind != JsonValue::Kind::kString) return "";
  const JsonValue* procs = event.Find("procs");
  if (procs == nullptr || procs->kind != JsonValue::Kind::kNumber ||
      procs->number == 1) {
    return name->text;
  }
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%.0f", procs->number);
  return name->text + suffix;
}

// A line of the JSON report: its header event gives header lines and each
// result event a result; every other event, and a line that is no JSON
// object, is passed over.
template <typename Add>
void ReadEvent(std::string_view line, int line_number, ParsedReport& parsed,
               const Add& add) {
  const std::optional<JsonValue> event = ParseJson(line);
  if (!event) return;
  const JsonValue* action = event->Find("action");
  if (action == nullptr || action->kind != JsonValue::Kind::kString) return;
  if (action->text == "header") {
    for (const char* key : {"os", "arch", "pkg", "cpu"}) {
      const JsonValue* value = event->Find(key);
      if (value == nullptr || value->kind != JsonValue::Kind::kString) continue;
      HeaderLine header{key, value->text};
      std::vector<HeaderLine>& lines = parsed.report.header;
      if (std::find(lines.begin(), lines.end(), header) == lines.end()) {
        lines.push_back(std::move(header));
      }
    }
  } else if (action->text == "result") {
    const std::string name = EventName(*event);
    Figures figures = EventFigures(*event);
    if (name.empty()) figures.error = "result event without a benchmark name";
    if (figures.error.empty()) {
      add(name, figures);
    } else {
      parsed.errors.push_back({line_number, std::move(figures.error)});
    }
  }
}

}  // namespace

ParsedReport ParseReport(std::string_view text, std::string source) {
  ParsedReport parsed;
  parsed.report.source = std::move(source);
  std::vector<Benchmark>& benchmarks = parsed.report.benchmarks;
  std::unordered_map<std::string, std::size_t, ViewHash, std::equal_to<>>
      index_of;
  const auto add = [&](std::string_view name, const Figures& figures) {
    auto found = index_of.find(name);
    if (found == index_of.end()) {
      found = index_of.emplace(std::string(name), benchmarks.size()).first;
      benchmarks.emplace_back().name = name;
    }
    Benchmark& benchmark = benchmarks[found->second];
    for (Metric metric : kMetrics) {
      if (const std::optional<double>& value = figures.value[Index(metric)]) {
        benchmark.samples[Index(metric)].push_back(*value);
      }
    }
    std::vector<std::string>& units = parsed.report.custom_units;
    for (const auto& [unit, value] : figures.custom) {
      const std::size_t index =
          std::find(units.begin(), units.end(), unit) - units.begin();
      if (index == units.size()) units.emplace_back(unit);
      if (benchmark.custom.size() <= index) benchmark.custom.resize(index + 1);
      benchmark.custom[index].push_back(value);
    }
  };
  OpenField open;
  OpenField announced;  // a bare line that may name a benchmark
  const auto close_field = [&] {
    if (!open.error.empty()) {
      parsed.errors.push_back({open.line, std::move(open.error)});
    }
    open = OpenField();
  };

  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (line.starts_with('{')) {
      ReadEvent(line, line_number, parsed, add);
      continue;
    }
    const Fields fields = SplitResult(line);
    if (fields.count == 0) continue;
    // A result's name starts its line; indented text is a test's log.
    if (!IsBenchmarkName(fields.field[0]) || IsBlank(line[0])) {
      if (!open.name.empty()) {
        // Figures alone on a line complete the open name field; the lines
        // before them are what the benchmark printed, and the harness's own
        // lines after a failure or at the end close it.
        const Figures figures = ParseFigures(fields, 0);
        if (figures.error.empty()) {
          add(open.name, figures);
          open = OpenField();
          continue;
        }
        if (line.starts_with("--- ") || line == "PASS" || line == "FAIL") {
          close_field();
        }
      }
      if (!announced.name.empty() && line.starts_with("--- ") &&
          line.find(announced.name) != std::string_view::npos) {
        announced = OpenField();
      }
      if (std::optional<HeaderLine> header = ParseHeaderLine(line)) {
        std::vector<HeaderLine>& lines = parsed.report.header;
        if (std::find(lines.begin(), lines.end(), *header) == lines.end()) {
          lines.push_back(std::move(*header));
        }
      }
      continue;
    }
    close_field();
    const std::string_view name = fields.field[0];
    if (!announced.name.empty()) {
      if (name != announced.name) {
        parsed.errors.push_back({announced.line, std::move(announced.error)});
      }
      announced = OpenField();
    }
    const bool name_field = StartsWithNameField(line, name);
    if (fields.count == 1) {
      // A verbose run announces a benchmark with its bare name.
      if (name_field) open = OpenField{name, line_number, ""};
      continue;
    }
    Figures figures = ParseFigures(fields, 1);
    if (figures.error.empty()) {
      add(name, figures);
    } else if (name_field) {
      open = OpenField{name, line_number, std::move(figures.error)};
    } else if (line.find('\t') == std::string_view::npos) {
      // A verbose run announces a benchmark with its bare name, which may
      // hold spaces: the line is a name if the next result or verdict
      // names it so.
      std::string_view bare = line;
      while (IsBlank(bare.back())) bare.remove_suffix(1);
      announced = OpenField{bare, line_number, std::move(figures.error)};
    } else {
      parsed.errors.push_back({line_number, std::move(figures.error)});
    }
  }
  close_field();
  if (!announced.name.empty()) {
    parsed.errors.push_back({announced.line, std::move(announced.error)});
  }
  std::stable_sort(
      parsed.errors.begin(), parsed.errors.end(),
      [](const LineError& a, const LineError& b) { return a.line < b.line; });
  return parsed;
}

}  // namespace benchreport
