// Where the harness finds the registry: the one harness::Suite list, or the
// entries of the HARNESS_*_CASE macros, never both.
#include "harness/suite.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "case_registry.h"
#include "registry.h"

namespace harness {

namespace detail {

namespace {

// A function-local static is ready whenever a Suite constructor first asks for it, even one that
// runs during static initialization in another source file. It returns a reference to the pointer
// so the constructor can fill it in.
const Suite*& Slot() {
  static const Suite* suite = nullptr;
  return suite;
}

[[noreturn]] void StartupError(const std::string& message) {
  std::fprintf(stderr, "harness: %s\n", message.c_str());
  std::abort();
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

// Returns null when neither a list nor a macro entry exists; mixing the two aborts the process.
const Suite* RegisteredSuite() {
  const Declarations& declared = CollectedDeclarations();
  if (const Suite* listed = Slot(); listed != nullptr) {
    if (declared.Empty()) return listed;
    StartupError(
        "this executable declares a harness::Suite list at " +
        Describe({listed->file_, listed->line_}) + " and also " +
        FirstDeclaration(declared) +
        "; use either the list or the HARNESS_*_CASE macros, not both");
  }
  if (declared.Empty()) return nullptr;
  OrderedCases cases = OrderCases(declared);
  if (!cases.error.empty()) StartupError(cases.error);
  // Built from the ordered cases on the first call to get here and kept until the program exits,
  // so the returned pointer stays valid.
  static const Suite suite(cases.package_path, std::move(cases.tests),
                           std::move(cases.benchmarks));
  return &suite;
}

}  // namespace detail

Suite::Suite(std::string_view package_path, std::initializer_list<Test> tests,
             std::initializer_list<Benchmark> benchmarks, const char* file,
             int line)
    : package_path_(package_path),
      tests_(tests),
      benchmarks_(benchmarks),
      file_(file),
      line_(line) {
  const Suite*& slot = detail::Slot();
  if (slot != nullptr) {
    // A string_view need not end in a null byte, so its size is passed as the precision.
    std::fprintf(stderr,
                 "%s:%d: harness: a second harness::Suite (\"%.*s\") was "
                 "declared; an executable holds exactly one\n",
                 __FILE__, __LINE__, static_cast<int>(package_path.size()),
                 package_path.data());
    std::abort();
  }
  // Only the address is kept, so the Suite must outlive every use of the slot.
  slot = this;
}

}  // namespace harness
