// Declaring tests and benchmarks where they are written, in any number of
// source files of one executable:
//
//   HARNESS_TEST_CASE(TestParse) {            // `t` is the TestContext
//     HARNESS_EXPECT(t, Parse("1+2") == 3);
//   }
//   HARNESS_TEST_CASE(TestDefault, "Users can use default value",
//                     harness::Labels{"options"}) { ... }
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
// The package path is the one HARNESS_PACKAGE gives, else the PACKAGE that
// harness_add_suite passes from the build, else the executable's file name.
//
// An executable uses either these macros or one explicit harness::Suite list
// (suite.h), never both: declaring both, or two HARNESS_PACKAGE, is reported
// at start-up and the executable exits with status 2 before running anything.
#ifndef HARNESS_REGISTRATION_H_
#define HARNESS_REGISTRATION_H_

#include <cstddef>

#include "harness/suite.h"
#include "harness/text.h"

namespace harness::detail {

// Made only by the macros below, at namespace scope.
class CaseRegistration {
 public:
  explicit CaseRegistration(const Test& test);
  explicit CaseRegistration(const Benchmark& benchmark);
};

// The package path harness_add_suite passes from the build.
struct BuildPackage {
  Text path;
};

// Made only by HARNESS_PACKAGE and harness_add_suite, at namespace scope.
class PackageRegistration {
 public:
  PackageRegistration(Text path, const char* file, int line);
  explicit PackageRegistration(BuildPackage package);
};

// The `index`th of the type names `names`, as the preprocessor spells a
// macro's arguments: split at the commas outside <>, () and [], white space
// at either end dropped. A part of `names`.
Text TypeName(Text names, std::size_t index);

// Runs `body.operator()<T>` as a subtest named after T, for each of `Types`
// in turn, whose names `names` spells.
template <typename... Types, typename Body>
void RunTyped(TestContext& t, Text names, Body body) {
  std::size_t index = 0;
  (static_cast<void>(t.Run(TypeName(names, index++),
                           [&body](TestContext& typed) {
                             body.template operator()<Types>(typed);
                           })),
   ...);
}

}  // namespace harness::detail

// Gives the executable's package path: a string literal, at most once in
// one of its source files, at namespace scope.
#define HARNESS_PACKAGE(path)                         \
  static const ::harness::detail::PackageRegistration \
  harness_package_registration(path, __FILE__, __LINE__)

// Defines and registers the test `routine`; the body follows as a function
// body with `t`, the harness::TestContext, in scope. A display name, labels
// or both may follow the routine, as for HARNESS_TEST (suite.h).
#define HARNESS_TEST_CASE(routine, ...)                      \
  static void routine(::harness::TestContext&);              \
  static const ::harness::detail::CaseRegistration           \
      harness_case_registration_##routine(                   \
          HARNESS_TEST(routine __VA_OPT__(, ) __VA_ARGS__)); \
  static void routine([[maybe_unused]] ::harness::TestContext& t)

// Defines and registers the benchmark `routine`, with `b`, the
// harness::BenchContext, in scope, and labels if they follow the routine.
#define HARNESS_BENCHMARK_CASE(routine, ...)                      \
  static void routine(::harness::BenchContext&);                  \
  static const ::harness::detail::CaseRegistration                \
      harness_case_registration_##routine(                        \
          HARNESS_BENCHMARK(routine __VA_OPT__(, ) __VA_ARGS__)); \
  static void routine([[maybe_unused]] ::harness::BenchContext& b)

// Defines and registers the test `routine`, whose body follows with the type
// parameter `type` and `t` in scope, and runs that body once for each of the
// types after it, as a subtest named after the type as written:
//
//   HARNESS_TYPED_TEST_CASE(TestRoundTrip, T, int, double,
//                           std::map<int, int>) {
//     HARNESS_EXPECT(t, Decode<T>(Encode(T{})) == T{});
//   }
//
// runs TestRoundTrip/int, TestRoundTrip/double and
// TestRoundTrip/std::map<int,_int> (white space becomes '_' as in any
// subtest's name). A type may hold commas: only the commas outside <>, ()
// and [] separate the types.
#define HARNESS_TYPED_TEST_CASE(routine, type, ...)                \
  template <typename type>                                         \
  static void routine##_typed(::harness::TestContext&);            \
  HARNESS_TEST_CASE(routine) {                                     \
    ::harness::detail::RunTyped<__VA_ARGS__>(                      \
        t, #__VA_ARGS__,                                           \
        []<typename harness_type>(::harness::TestContext& typed) { \
          routine##_typed<harness_type>(typed);                    \
        });                                                        \
  }                                                                \
  template <typename type>                                         \
  static void routine##_typed([[maybe_unused]] ::harness::TestContext& t)

#endif  // HARNESS_REGISTRATION_H_
