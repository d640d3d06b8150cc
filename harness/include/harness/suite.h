// Declaring a suite as one explicit list: its package path, its tests and
// its benchmarks, in the order given.
//
// Most suites declare each entry where it is written instead, with
// HARNESS_TEST_CASE (registration.h). The explicit list suits a suite whose
// order must be exactly the one written down. An executable that uses it
// declares exactly one Suite at namespace scope and links harness::main,
// which provides the entry point:
//
//   void TestParse(harness::TestContext& t) { ... }
//   void BenchmarkParse(harness::BenchContext& b) { ... }
//
//   const harness::Suite kSuite{"example.org/parser",
//                               {HARNESS_TEST(TestParse)},
//                               {HARNESS_BENCHMARK(BenchmarkParse)}};
//
// The Suite is recorded during static initialisation, before main runs, and
// never changes afterwards. Registering an entry through the macros takes its
// name from the routine itself, so the two cannot differ.
#ifndef HARNESS_SUITE_H_
#define HARNESS_SUITE_H_

#include <cstddef>
#include <initializer_list>

#include "harness/bench_context.h"
#include "harness/test_context.h"
#include "harness/text.h"
#include "harness/view.h"

namespace harness {

// The routines a suite is made of: a test, called once per run, and a
// benchmark, called with each iteration count N the harness tries.
using TestFunction = void (*)(TestContext&);
using BenchmarkFunction = void (*)(BenchContext&);

namespace detail {
// How the translation unit that registers an entry was compiled: with
// optimisation (__OPTIMIZE__) and with assertions on (NDEBUG not defined).
struct UnitBuild {
  bool optimised = true;
  bool assertions = false;
};

// Only the registration macros make one, from the routine's own name, the
// place where it is registered and how that place was compiled.
struct RoutineName {
  Text text;
  const char* file = nullptr;
  int line = 0;
  UnitBuild build = {};
};

// The name a test with the display name `display` is reported and selected
// under: `display` with each white space character written as '_' and each
// character that would not show escaped, as for a subtest's name. Kept for
// the life of the process.
Text ReportedName(Text display);

// A copy of the `count` labels from `first`, kept for the life of the
// process; null when there are none.
const Text* KeptLabels(const Text* first, std::size_t count);
}  // namespace detail

// The labels of a test or benchmark, which -test.labels selects by and which
// the listing, the JUnit report and CTest's LABELS show: string literals,
// each a run of letters, digits and "_.:-".
class Labels {
 public:
  Labels() = default;
  Labels(std::initializer_list<Text> labels)
      : names_(detail::KeptLabels(labels.begin(), labels.size())),
        count_(labels.size()) {}
  View<const Text> Names() const { return View<const Text>(names_, count_); }

 private:
  const Text* names_ = nullptr;
  std::size_t count_ = 0;
};

// An entry of the registry: made only by HARNESS_TEST (and the case macros
// of registration.h), named after its routine or by a display name written
// as a sentence (see detail::ReportedName), with the labels given. The
// listing and the entries that the harness itself writes about the routine
// (an exception that escaped it, the end of its process) place it at
// `file`:`line`, where it was registered; null and 0 when unknown.
struct Test {
  Test(detail::RoutineName routine, TestFunction f, Labels l = {})
      : name(routine.text),
        function(f),
        labels(l),
        file(routine.file),
        line(routine.line) {}
  Test(const Test&) = default;
  Test& operator=(const Test&) = default;
  Test(detail::RoutineName routine, TestFunction f, const char* display_name,
       Labels l = {})
      : name(detail::ReportedName(display_name)),
        function(f),
        labels(l),
        file(routine.file),
        line(routine.line) {}
  Text name;
  TestFunction function;
  Labels labels;
  const char* file;
  int line;
};

// A benchmark entry, made only by HARNESS_BENCHMARK (and the case macros).
// `build` is how the unit where it is registered was compiled: a benchmark
// measured from an unoptimised one is named in a warning and its results
// say so. A Suite list records the unit of the list, so a list written apart
// from its routines speaks for its own unit.
struct Benchmark {
  Benchmark(detail::RoutineName routine, BenchmarkFunction f, Labels l = {})
      : name(routine.text),
        function(f),
        labels(l),
        file(routine.file),
        line(routine.line),
        build(routine.build) {}
  Benchmark(const Benchmark&) = default;
  Benchmark& operator=(const Benchmark&) = default;
  Text name;
  BenchmarkFunction function;
  Labels labels;
  const char* file;
  int line;
  detail::UnitBuild build;
};

// The build of the unit that includes this header, which the macros below
// record where they expand.
#ifdef __OPTIMIZE__
#define HARNESS_DETAIL_OPTIMISED true
#else
#define HARNESS_DETAIL_OPTIMISED false
#endif
#ifdef NDEBUG
#define HARNESS_DETAIL_ASSERTIONS false
#else
#define HARNESS_DETAIL_ASSERTIONS true
#endif
#define HARNESS_DETAIL_UNIT_BUILD                       \
  ::harness::detail::UnitBuild {                        \
    HARNESS_DETAIL_OPTIMISED, HARNESS_DETAIL_ASSERTIONS \
  }

// HARNESS_TEST(TestX) and HARNESS_BENCHMARK(BenchmarkX): the entry of a
// routine for a Suite list, under the routine's own name. A test may add a
// display name, labels or both, a benchmark labels:
//   HARNESS_TEST(TestDefault, "Users can use default value",
//                harness::Labels{"options"})
#define HARNESS_TEST(routine, ...)                                  \
  ::harness::Test(                                                  \
      ::harness::detail::RoutineName{#routine, __FILE__, __LINE__}, \
      &routine __VA_OPT__(, ) __VA_ARGS__)
#define HARNESS_BENCHMARK(routine, ...)                            \
  ::harness::Benchmark(                                            \
      ::harness::detail::RoutineName{#routine, __FILE__, __LINE__, \
                                     HARNESS_DETAIL_UNIT_BUILD},   \
      &routine __VA_OPT__(, ) __VA_ARGS__)

class Suite;
namespace detail {
// The tests and benchmarks a Suite holds, kept by the library.
struct SuiteEntries;
// The executable's registry: its Suite list, or one made from the case
// macros' entries; null when it declares neither. A registry that cannot be
// made (both kinds, two lists, duplicate names) is reported at start-up and
// the executable exits with status 2.
const Suite* RegisteredSuite();
}  // namespace detail

// The registry of one suite executable. Declaring a second one in the same
// process stops it at start-up with a message and status 2. The place of the
// declaration (taken by default, never given by hand) is named in start-up
// errors.
class Suite {
 public:
  // Records the suite; at namespace scope only, since it must outlive the
  // run. The routines run in the order given here.
  Suite(Text package_path, std::initializer_list<Test> tests,
        std::initializer_list<Benchmark> benchmarks = {},
        const char* file = __builtin_FILE(), int line = __builtin_LINE());
  Suite(const Suite&) = delete;
  Suite& operator=(const Suite&) = delete;
  ~Suite();

  // The package path the header and the reports name, the tests and the
  // benchmarks, as declared.
  Text PackagePath() const { return package_path_; }
  View<const Test> Tests() const { return tests_; }
  View<const Benchmark> Benchmarks() const { return benchmarks_; }

 private:
  friend const Suite* detail::RegisteredSuite();

  // The registry of the HARNESS_*_CASE macros, which records nothing; takes
  // ownership of `entries`.
  Suite(Text package_path, detail::SuiteEntries* entries);

  Text package_path_;
  detail::SuiteEntries* entries_;
  View<const Test> tests_;
  View<const Benchmark> benchmarks_;
  const char* file_ = nullptr;
  int line_ = 0;
};

// Runs the suite declared in this executable under the command line `argv`
// (the -test.* flags) and returns the exit status: 0 when everything that ran
// passed, 1 on a failure, an invalid -test.cpu, an invalid pattern or a
// report file that cannot be written, 2 when the command line or the test
// runner's sharding variables are rejected, a file the test runner asked for
// cannot be made, or the tests time out. harness::main's entry
// point is `return harness::Main(argc, argv);`.
int Main(int argc, char** argv);

}  // namespace harness

#endif  // HARNESS_SUITE_H_
