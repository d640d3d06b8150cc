/*
 * Gathers the cases and package paths that registration objects declare, then turns them into one
 * ordered registry. The constructors only append to a single shared Declarations object.
 * OrderCases works on copies of those lists, checks the package first and then the names, and
 * returns at the first error with empty case lists.
 */
#include "case_registry.h"

#include <algorithm>
#include <tuple>

#include "base_name.h"
#include "harness/registration.h"

namespace harness::detail {

namespace {

// A local static is constructed on first use, so a registration in another file can append during
// static initialisation, whichever file is initialised first.
Declarations& Collected() {
  static Declarations declared;
  return declared;
}

// The string views make paths compare by their characters instead of by pointer. The base name
// decides first, so /y/a_test.cpp:30 comes before /x/b_test.cpp:5.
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
  // For entries at different places, sorting first fixes which pair the error names and in which
  // order, however they were declared.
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

}  // namespace

CaseRegistration::CaseRegistration(const Test& test, const char* file,
                                   int line) {
  Collected().tests.push_back({test, {file, line}});
}

CaseRegistration::CaseRegistration(const Benchmark& benchmark, const char* file,
                                   int line) {
  Collected().benchmarks.push_back({benchmark, {file, line}});
}

// Only the view and the file pointer are kept, so the text behind them must outlive the registry.
PackageRegistration::PackageRegistration(std::string_view path,
                                         const char* file, int line) {
  Collected().packages.push_back({path, {file, line}});
}

const Declarations& CollectedDeclarations() { return Collected(); }

std::string Describe(SourcePlace place) {
  return std::string(BaseName(place.file)) + ":" + std::to_string(place.line);
}

OrderedCases OrderCases(const Declarations& declared) {
  OrderedCases cases;
  if (declared.packages.empty()) {
    cases.error =
        "the tests are declared with the HARNESS_*_CASE macros, but no "
        "HARNESS_PACKAGE(\"path\") gives the package path";
    return cases;
  }
  if (declared.packages.size() > 1) {
    std::vector<DeclaredPackage> packages = declared.packages;
    SortByPlace(packages);
    cases.error = "HARNESS_PACKAGE is declared more than once, at " +
                  Describe(packages[0].place) + " and " +
                  Describe(packages[1].place) + "; an executable has one";
    return cases;
  }
  cases.package_path = declared.packages.front().path;

  std::vector<DeclaredTest> tests = declared.tests;
  std::vector<DeclaredBenchmark> benchmarks = declared.benchmarks;
  cases.error = SortUnique(tests, "HARNESS_TEST_CASE",
                           [](const DeclaredTest& e) { return e.test.name; });
  // Benchmark names are checked only once the test names pass. The two kinds are not compared, so
  // a test and a benchmark may share a name.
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
