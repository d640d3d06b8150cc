// Where the harness finds the registry: the one harness::Suite list, or the
// entries of the HARNESS_*_CASE macros, never both.
#include "harness/suite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "case_registry.h"
#include "registry.h"

namespace harness {

namespace detail {

struct SuiteEntries {
  std::vector<Test> tests;
  std::vector<Benchmark> benchmarks;
};

namespace {

// A function-local static is ready whenever a Suite constructor first asks for it, even one that
// runs during static initialization in another source file. It returns a reference to the pointer
// so the constructor can fill it in.
const Suite*& Slot() {
  static const Suite* suite = nullptr;
  return suite;
}

// Where a second list was declared, if one was.
SourcePlace& SecondPlace() {
  static SourcePlace place{nullptr, 0};
  return place;
}

constexpr int kStatusBadRegistry = 2;

// Ends the process before anything ran: there is nothing to report or clean
// up, and exit's handlers would run the suite's own static destructors.
[[noreturn]] void StartupError(const std::string& message) {
  std::fprintf(stderr, "harness: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(kStatusBadRegistry);
}

// The first entry the macros declared, for naming it in a message.
std::string FirstDeclaration(const Declarations& declared) {
  // Tests are looked at before benchmarks, and packages last, so "first" means first of its kind
  // and not first in the source.
  if (!declared.tests.empty()) {
    const DeclaredTest& first = declared.tests.front();
    return "HARNESS_TEST_CASE(" + std::string(first.test.name) + ") at " +
           Describe(first.place);
  }
  if (!declared.benchmarks.empty()) {
    const DeclaredBenchmark& first = declared.benchmarks.front();
    return "HARNESS_BENCHMARK_CASE(" + std::string(first.benchmark.name) +
           ") at " + Describe(first.place);
  }
  // With no test and no benchmark, front() needs a package entry, so this may be called only for
  // declarations that are not empty.
  return "HARNESS_PACKAGE at " + Describe(declared.packages.front().place);
}

}  // namespace

const Suite* RegisteredSuite() {
  const Declarations& declared = CollectedDeclarations();
  if (const Suite* listed = Slot(); listed != nullptr) {
    if (SecondPlace().file != nullptr) {
      StartupError("a second harness::Suite list is declared at " +
                   Describe(SecondPlace()) + ", besides the one at " +
                   Describe({listed->file_, listed->line_}) +
                   "; an executable holds exactly one");
    }
    if (declared.Empty()) return listed;
    StartupError(
        "this executable declares a harness::Suite list at " +
        Describe({listed->file_, listed->line_}) + " and also " +
        FirstDeclaration(declared) +
        "; use either the list or the HARNESS_*_CASE macros, not both");
  }
  if (declared.Empty()) return nullptr;
  OrderedCases cases = OrderCases(declared, program_invocation_short_name);
  if (!cases.error.empty()) StartupError(cases.error);
  static const Suite suite(
      cases.package_path,
      new SuiteEntries{std::move(cases.tests), std::move(cases.benchmarks)});
  return &suite;
}

}  // namespace detail

Suite::Suite(Text package_path, std::initializer_list<Test> tests,
             std::initializer_list<Benchmark> benchmarks, const char* file,
             int line)
    : Suite(package_path, new detail::SuiteEntries{tests, benchmarks}) {
  file_ = file;
  line_ = line;
  // Reported by RegisteredSuite, once the harness starts.
  const Suite*& slot = detail::Slot();
  if (slot == nullptr) {
    slot = this;
  } else if (detail::SecondPlace().file == nullptr) {
    detail::SecondPlace() = {file, line};
  }
}

Suite::Suite(Text package_path, detail::SuiteEntries* entries)
    : package_path_(package_path),
      entries_(entries),
      tests_(entries->tests.data(), entries->tests.size()),
      benchmarks_(entries->benchmarks.data(), entries->benchmarks.size()) {}

Suite::~Suite() { delete entries_; }

}  // namespace harness
