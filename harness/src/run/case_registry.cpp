#include "case_registry.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "base_name.h"
#include "harness/registration.h"
#include "label_expression.h"
#include "subtest_name.h"

namespace harness::detail {

namespace {

// A local static is constructed on first use, so a registration in another file can append during
// static initialisation, whichever file is initialised first.
Declarations& Collected() {
  static Declarations declared;
  return declared;
}

// Orders `entries` by the base name of their file, then the whole path, then
// the line, keeping the order of static initialisation among equals. The
// entries of one file share their `file` pointer, so the strings are compared
// once per file, not once per comparison: the files are ranked, and the
// entries are sorted by rank and line.
template <typename Entry>
void SortByPlace(std::vector<Entry>& entries) {
  std::vector<const char*> files;
  files.reserve(entries.size());
  for (const Entry& entry : entries) files.push_back(entry.place.file);
  std::sort(files.begin(), files.end(), std::less<>());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  // A file's rank is the place of its text among the texts: two pointers to
  // the same path, as from two files that include one header, rank alike.
  std::vector<std::size_t> by_text(files.size());
  for (std::size_t i = 0; i < by_text.size(); ++i) by_text[i] = i;
  const auto text_key = [&](std::size_t i) {
    return std::make_pair(BaseName(files[i]), std::string_view(files[i]));
  };
  std::sort(by_text.begin(), by_text.end(), [&](std::size_t a, std::size_t b) {
    return text_key(a) < text_key(b);
  });
  std::vector<std::size_t> rank_of(files.size());
  for (std::size_t i = 0, rank = 0; i < by_text.size(); ++i) {
    if (i > 0 && text_key(by_text[i]) != text_key(by_text[i - 1])) ++rank;
    rank_of[by_text[i]] = rank;
  }
  const auto rank = [&](const char* file) {
    return rank_of[static_cast<std::size_t>(
        std::lower_bound(files.begin(), files.end(), file, std::less<>()) -
        files.begin())];
  };
  // The position breaks ties, which keeps the sort stable.
  std::vector<std::tuple<std::size_t, int, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys.emplace_back(rank(entries[i].place.file), entries[i].place.line, i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) {
    sorted.push_back(std::move(entries[std::get<2>(key)]));
  }
  entries = std::move(sorted);
}

// Sorts `entries` by place and returns an error naming the first two entries
// of the same name, or an empty string.
template <typename Entry, typename NameOf>
std::string SortUnique(std::vector<Entry>& entries, std::string_view macro,
                       NameOf name_of) {
  SortByPlace(entries);
  // Of the names declared more than once, the one whose first entry comes
  // first, with its second entry. A table of open addressing holds each
  // name's first entry, plus one; its size, a power of two at least twice
  // the count, keeps the probes short.
  std::size_t size = 1;
  while (size < 2 * entries.size()) size *= 2;
  std::vector<std::size_t> first_of(size, 0);
  const std::hash<std::string_view> hash;
  std::size_t first = entries.size();
  std::size_t twin = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = name_of(entries[i]);
    std::size_t slot = hash(name) & (size - 1);
    while (first_of[slot] != 0 &&
           name_of(entries[first_of[slot] - 1]) != name) {
      slot = (slot + 1) & (size - 1);
    }
    if (first_of[slot] == 0) {
      first_of[slot] = i + 1;
      continue;
    }
    // The first entry to meet a name's first is its second; a third one
    // finds `first` at that name's first entry or before it already.
    const std::size_t earlier = first_of[slot] - 1;
    if (earlier < first) {
      first = earlier;
      twin = i;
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

PackageRegistration::PackageRegistration(Text path, const char* file,
                                         int line) {
  Collected().packages.push_back({std::string_view(path), {file, line}});
}

PackageRegistration::PackageRegistration(BuildPackage package) {
  Collected().build_package = package.path;
}

const Declarations& CollectedDeclarations() { return Collected(); }

Text ReportedName(Text display) {
  // A deque, so that a name already handed out never moves.
  static std::deque<std::string> names;
  return names.emplace_back(SafeName(display));
}

const Text* KeptLabels(const Text* first, std::size_t count) {
  if (count == 0) return nullptr;
  // Blocks of their own, so that labels already handed out never move.
  static std::deque<std::vector<Text>> kept;
  return kept.emplace_back(first, first + count).data();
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
