#include "case_registry.h"

#include <algorithm>
#include <deque>
#include <string>
#include <tuple>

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
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) {
                     return OrderKey(a.place) < OrderKey(b.place);
                   });
}

// Sorts `entries` by place and returns an error naming the first two entries
// of the same name, or an empty string.
template <typename Entry, typename NameOf>
std::string SortUnique(std::vector<Entry>& entries, std::string_view macro,
                       NameOf name_of) {
  SortByPlace(entries);
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const auto twin = std::find_if(it + 1, entries.end(), [&](const Entry& e) {
      return name_of(e) == name_of(*it);
    });
    if (twin != entries.end()) {
      return std::string(macro) + "(" + std::string(name_of(*it)) +
             ") is declared twice, at " + Describe(it->place) + " and " +
             Describe(twin->place) + "; names must be unique";
    }
  }
  return "";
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
