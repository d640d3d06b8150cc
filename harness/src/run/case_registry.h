// The registry made from HARNESS_TEST_CASE, HARNESS_BENCHMARK_CASE and
// HARNESS_PACKAGE (harness/registration.h).
//
// The macros only collect, during static initialisation, in whatever order
// the linker put the files. OrderCases then turns the collection into the
// registry, in an order of its own, or explains why it cannot.
#ifndef HARNESS_SRC_CASE_REGISTRY_H_
#define HARNESS_SRC_CASE_REGISTRY_H_

#include <string>
#include <string_view>
#include <vector>

#include "harness/suite.h"

namespace harness::detail {

struct SourcePlace {
  const char* file;
  int line;
};

struct DeclaredTest {
  Test test;
  SourcePlace place;
};

struct DeclaredBenchmark {
  Benchmark benchmark;
  SourcePlace place;
};

struct DeclaredPackage {
  std::string_view path;
  SourcePlace place;
};

struct Declarations {
  std::vector<DeclaredTest> tests;
  std::vector<DeclaredBenchmark> benchmarks;
  std::vector<DeclaredPackage> packages;
  // The path the build passes, which declares nothing by itself.
  std::string_view build_package = {};

  bool Empty() const {
    return tests.empty() && benchmarks.empty() && packages.empty();
  }
};

// What the macros of this executable declared, in the order of static
// initialisation.
const Declarations& CollectedDeclarations();

struct OrderedCases {
  std::string error;  // empty when the declarations make a registry
  std::string_view package_path;
  std::vector<Test> tests;
  std::vector<Benchmark> benchmarks;
};

// The registry `declared` describes: tests and benchmarks each ordered by the
// base name of their file, then the whole path, then the line, under the
// package HARNESS_PACKAGE gives, else the build's, else `program`. An error
// (one line, no line feed) when there is more than one HARNESS_PACKAGE, a
// name is empty or a name is declared twice within its kind.
OrderedCases OrderCases(const Declarations& declared, std::string_view program);

// "file.cpp:12", the base name and line of `place`, for messages.
std::string Describe(SourcePlace place);

}  // namespace harness::detail

#endif  // HARNESS_SRC_CASE_REGISTRY_H_
