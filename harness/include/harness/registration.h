// Declaring tests and benchmarks where they are written, in any number of
// source files of one executable:
//
//   HARNESS_PACKAGE("example.org/parser");   // once per executable
//
//   HARNESS_TEST_CASE(TestParse) {            // `t` is the TestContext
//     HARNESS_EXPECT(t, Parse("1+2") == 3);
//   }
//   HARNESS_BENCHMARK_CASE(BenchmarkParse) {  // `b` is the BenchContext
//     for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(Parse("1+2"));
//   }
//
// Each macro records its entry during static initialisation. The order of
// the registry does not depend on the order in which the files were linked:
// entries are ordered by the base name of their source file, then by the
// line they are declared on (files with the same base name by their whole
// path). The routines have internal linkage, so two files may each have a
// helper of the same name; two entries of one kind with the same name stop
// the executable at start-up with a message naming both places.
//
// An executable uses either these macros or one explicit harness::Suite list
// (suite.h), never both: declaring both, no HARNESS_PACKAGE or two of them is
// reported at start-up and the executable aborts before running anything.
#ifndef HARNESS_REGISTRATION_H_
#define HARNESS_REGISTRATION_H_

#include <string_view>

#include "harness/suite.h"

namespace harness::detail {

// Made only by the macros below, at namespace scope.
class CaseRegistration {
 public:
  CaseRegistration(const Test& test, const char* file, int line);
  CaseRegistration(const Benchmark& benchmark, const char* file, int line);
};

// Made only by HARNESS_PACKAGE, at namespace scope.
class PackageRegistration {
 public:
  PackageRegistration(std::string_view path, const char* file, int line);
};

}  // namespace harness::detail

// Gives the executable's package path: a string literal, once in one of its
// source files, at namespace scope.
#define HARNESS_PACKAGE(path)                         \
  static const ::harness::detail::PackageRegistration \
  harness_package_registration(path, __FILE__, __LINE__)

// Defines and registers the test `routine`; the body follows as a function
// body with `t`, the harness::TestContext, in scope.
#define HARNESS_TEST_CASE(routine)                                         \
  static void routine(::harness::TestContext&);                            \
  static const ::harness::detail::CaseRegistration                         \
      harness_case_registration_##routine(HARNESS_TEST(routine), __FILE__, \
                                          __LINE__);                       \
  static void routine([[maybe_unused]] ::harness::TestContext& t)

// Defines and registers the benchmark `routine`, with `b`, the
// harness::BenchContext, in scope.
#define HARNESS_BENCHMARK_CASE(routine)                               \
  static void routine(::harness::BenchContext&);                      \
  static const ::harness::detail::CaseRegistration                    \
      harness_case_registration_##routine(HARNESS_BENCHMARK(routine), \
                                          __FILE__, __LINE__);        \
  static void routine([[maybe_unused]] ::harness::BenchContext& b)

#endif  // HARNESS_REGISTRATION_H_
