#include "case_registry.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <tuple>
#include <utility>

#include "base_name.h"
#include "harness/registration.h"
#include "label_expression.h"
#include "subtest_name.h"

namespace harness::detail {

namespace {

Declarations& Collected() {
  static Declarations declared;
  return declared;
}

auto OrderKey(SourcePlace place) {
  return std::make_tuple(BaseName(place.file), std::string_view(place.file),
                         place.line);
}

template <typename Entry>
void SortByPlace(std::vector<Entry>& entries) {
  using Key = decltype(OrderKey(entries.front().place));
  std::vector<std::pair<Key, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys.emplace_back(OrderKey(entries[i].place), i);
  }
  // The position breaks ties, which keeps the sort stable.
  std::sort(keys.begin(), keys.end());
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  entries = std::move(sorted);
}

// Sorts `entries` by place and returns an error naming the first two entries
// of the same name, or an empty string.
template <typename Entry, typename NameOf>
std::string SortUnique(std::vector<Entry>& entries, std::string_view macro,
                       NameOf name_of) {
  SortByPlace(entries);
  // By name, then place: each name's entries are side by side, the first
  // declared first.
  std::vector<std::size_t> by_name(entries.size());
  for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
  std::sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) {
    const std::string_view name_a = name_of(entries[a]);
    const std::string_view name_b = name_of(entries[b]);
    return name_a != name_b ? name_a < name_b : a < b;
  });
  // Of the names declared more than once, the one whose first entry comes
  // first, with its second entry.
  std::size_t first = entries.size();
  std::size_t twin = entries.size();
  for (std::size_t i = 1; i < by_name.size(); ++i) {
    if (name_of(entries[by_name[i]]) == name_of(entries[by_name[i - 1]]) &&
        (i < 2 || name_of(entries[by_name[i - 2]]) !=
                      name_of(entries[by_name[i - 1]])) &&
        by_name[i - 1] < first) {
      first = by_name[i - 1];
      twin = by_name[i];
    }
  }
  if (first == entries.size()) return "";
  return std::string(macro) + "(" + std::string(name_of(entries[first])) +
         ") is declared twice, at " + Describe(entries[first].place) + " and " +
         Describe(entries[twin].place) + "; names must be unique";
}

// An error naming the first label of `labels` that an expression could not
// name, or an empty string.
std::string CheckLabels(const Labels& labels, SourcePlace place) {
  for (std::string_view label : labels.Names()) {
    if (!IsLabel(label)) {
      return "the label \"" + std::string(label) + "\" at " + Describe(place) +
             " is not a run of letters, digits and \"_.:-\"";
    }
  }
  return "";
}

}  // namespace

CaseRegistration::CaseRegistration(const Test& test) {
  Collected().tests.push_back({test, {test.file, test.line}});
}

CaseRegistration::CaseRegistration(const Benchmark& benchmark) {
  Collected().benchmarks.push_back(
      {benchmark, {benchmark.file, benchmark.line}});
}

PackageRegistration::PackageRegistration(std::string_view path,
                                         const char* file, int line) {
  Collected().packages.push_back({path, {file, line}});
}

PackageRegistration::PackageRegistration(BuildPackage package) {
  Collected().build_package = package.path;
}

const Declarations& CollectedDeclarations() { return Collected(); }

std::string_view ReportedName(std::string_view display) {
  // A deque, so that a name already handed out never moves.
  static std::deque<std::string> names;
  return names.emplace_back(SafeName(display));
}

std::string Describe(SourcePlace place) {
  return std::string(BaseName(place.file)) + ":" + std::to_string(place.line);
}

OrderedCases OrderCases(const Declarations& declared,
                        std::string_view program) {
  OrderedCases cases;
  if (declared.packages.size() > 1) {
    std::vector<DeclaredPackage> packages = declared.packages;
    SortByPlace(packages);
    cases.error = "HARNESS_PACKAGE is declared more than once, at " +
                  Describe(packages[0].place) + " and " +
                  Describe(packages[1].place) + "; an executable has one";
    return cases;
  }
  if (!declared.packages.empty()) {
    cases.package_path = declared.packages.front().path;
  } else if (!declared.build_package.empty()) {
    cases.package_path = declared.build_package;
  } else {
    cases.package_path = program;
  }
  for (const DeclaredTest& e : declared.tests) {
    if (e.test.name.empty()) {
      cases.error = "HARNESS_TEST_CASE at " + Describe(e.place) +
                    " has an empty display name";
      return cases;
    }
    cases.error = CheckLabels(e.test.labels, e.place);
    if (!cases.error.empty()) return cases;
  }
  for (const DeclaredBenchmark& e : declared.benchmarks) {
    cases.error = CheckLabels(e.benchmark.labels, e.place);
    if (!cases.error.empty()) return cases;
  }

  std::vector<DeclaredTest> tests = declared.tests;
  std::vector<DeclaredBenchmark> benchmarks = declared.benchmarks;
  cases.error = SortUnique(tests, "HARNESS_TEST_CASE",
                           [](const DeclaredTest& e) { return e.test.name; });
  if (cases.error.empty()) {
    cases.error =
        SortUnique(benchmarks, "HARNESS_BENCHMARK_CASE",
                   [](const DeclaredBenchmark& e) { return e.benchmark.name; });
  }
  if (!cases.error.empty()) return cases;
  for (const DeclaredTest& e : tests) cases.tests.push_back(e.test);
  for (const DeclaredBenchmark& e : benchmarks) {
    cases.benchmarks.push_back(e.benchmark);
  }
  return cases;
}

}  // namespace harness::detail
