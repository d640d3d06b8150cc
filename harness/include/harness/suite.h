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

#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/bench_context.h"
#include "harness/test_context.h"

namespace harness {

// The routines a suite is made of: a test, called once per run, and a
// benchmark, called with each iteration count N the harness tries.
using TestFunction = void (*)(TestContext&);
using BenchmarkFunction = void (*)(BenchContext&);

namespace detail {
// Only the registration macros make one, from the routine's own name and
// the place where it is registered.
struct RoutineName {
  std::string_view text;
  const char* file = nullptr;
  int line = 0;
};
}  // namespace detail

// An entry of the registry, named after its routine: made only by
// HARNESS_TEST (and the case macros of registration.h). The entries that
// the harness itself writes about the routine (an exception that escaped
// it, the end of its process) are placed at `file`:`line`, where it was
// registered; null and 0 when unknown.
struct Test {
  constexpr Test(detail::RoutineName routine, TestFunction f)
      : name(routine.text),
        function(f),
        file(routine.file),
        line(routine.line) {}
  std::string_view name;
  TestFunction function;
  const char* file;
  int line;
};

// A benchmark entry, made only by HARNESS_BENCHMARK (and the case macros).
struct Benchmark {
  constexpr Benchmark(detail::RoutineName routine, BenchmarkFunction f)
      : name(routine.text),
        function(f),
        file(routine.file),
        line(routine.line) {}
  std::string_view name;
  BenchmarkFunction function;
  const char* file;
  int line;
};

// HARNESS_TEST(TestX) and HARNESS_BENCHMARK(BenchmarkX): the entry of a
// routine for a Suite list, under the routine's own name, at the place of
// the macro.
#define HARNESS_TEST(routine) \
  ::harness::Test(            \
      ::harness::detail::RoutineName{#routine, __FILE__, __LINE__}, &routine)
#define HARNESS_BENCHMARK(routine) \
  ::harness::Benchmark(            \
      ::harness::detail::RoutineName{#routine, __FILE__, __LINE__}, &routine)

class Suite;
namespace detail {
// The executable's registry: its Suite list, or one made from the case
// macros' entries; null when it declares neither. A registry that cannot be
// made (both kinds, no package, duplicate names) is reported at start-up and
// the executable aborts.
const Suite* RegisteredSuite();
}  // namespace detail

// The registry of one suite executable. Declaring a second one in the same
// process aborts with a message. The place of the declaration (taken by
// default, never given by hand) is named in start-up errors.
class Suite {
 public:
  // Records the suite; at namespace scope only, since it must outlive the
  // run. The routines run in the order given here.
  Suite(std::string_view package_path, std::initializer_list<Test> tests,
        std::initializer_list<Benchmark> benchmarks = {},
        const char* file = __builtin_FILE(), int line = __builtin_LINE());
  Suite(const Suite&) = delete;
  Suite& operator=(const Suite&) = delete;

  // The package path the header and the reports name, the tests and the
  // benchmarks, as declared.
  std::string_view PackagePath() const { return package_path_; }
  std::span<const Test> Tests() const { return tests_; }
  std::span<const Benchmark> Benchmarks() const { return benchmarks_; }

 private:
  friend const Suite* detail::RegisteredSuite();

  // The registry of the HARNESS_*_CASE macros, which records nothing.
  Suite(std::string_view package_path, std::vector<Test> tests,
        std::vector<Benchmark> benchmarks)
      : package_path_(package_path),
        tests_(std::move(tests)),
        benchmarks_(std::move(benchmarks)) {}

  std::string_view package_path_;
  std::vector<Test> tests_;
  std::vector<Benchmark> benchmarks_;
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
