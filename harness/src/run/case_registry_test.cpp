/*
 * Checks OrderCases by feeding it hand-made Declarations and comparing the registry or the error
 * text it returns. Small builders turn a name, a file and a line into a declared test or
 * benchmark, so the input is literal data and the registration macros take no part. One test runs
 * through the possible declaration orders, one uses a path held in two arrays, and two are tables
 * of errors and package paths. The tests share constants only, so they can run in whatever order.
 */
#include "case_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace harness::detail {
namespace {

// Test and Benchmark take the address of a function, and these empty ones serve for all of them.
// Nothing here runs a case.
void Routine(TestContext&) {}
void Measure(BenchContext&) {}

DeclaredTest TestAt(const char* name, const char* file, int line) {
  return {Test(RoutineName{name}, &Routine), {file, line}};
}

// Tests made here all have the routine name TestRoutine and differ by display name alone. A clash
// reported under another name, such as Users_can_use_default, therefore has to come from the
// display name.
DeclaredTest DisplayAt(const char* display, const char* file, int line) {
  return {harness::Test(RoutineName{"TestRoutine"}, &Routine, display),
          {file, line}};
}

DeclaredBenchmark BenchmarkAt(const char* name, const char* file, int line) {
  return {Benchmark(RoutineName{name}, &Measure), {file, line}};
}

// For the tests that are not about the package path, a single declaration that raises no error of
// its own.
const DeclaredPackage kPackage{"example.org/p", {"/src/package.cpp", 1}};

// Tests come first and benchmarks after them, so one comparison checks the order within both
// kinds.
std::vector<std::string> Names(const OrderedCases& cases) {
  std::vector<std::string> names;
  for (const Test& test : cases.tests) names.emplace_back(test.name);
  for (const Benchmark& b : cases.benchmarks) names.emplace_back(b.name);
  return names;
}

// Every order the linker could have run the registrations in gives the same
// registry: base name of the file, then the whole path, then the line.
TEST(CaseRegistry, OrderDoesNotDependOnDeclarationOrder) {
  std::vector<DeclaredTest> tests = {
      TestAt("TestB5", "/x/b_test.cpp", 5),
      TestAt("TestYA30", "/y/a_test.cpp", 30),
      TestAt("TestXA10", "/x/a_test.cpp", 10),
      TestAt("TestYA3", "/y/a_test.cpp", 3),
      TestAt("TestA1", "/a/a_test.cpp", 1),
  };
  const std::vector<std::string> expected = {
      "TestA1", "TestXA10",   "TestYA3",   "TestYA30",
      "TestB5", "BenchmarkA", "BenchmarkB"};
  // next_permutation reaches every order only when it starts from the sorted one, and by the same
  // comparison that the loop below uses.
  std::sort(tests.begin(), tests.end(),
            [](const DeclaredTest& a, const DeclaredTest& b) {
              return a.test.name < b.test.name;
            });
  int orders = 0;
  do {
    Declarations declared;
    declared.tests = tests;
    declared.benchmarks = {BenchmarkAt("BenchmarkB", "/x/b_test.cpp", 1),
                           BenchmarkAt("BenchmarkA", "/x/a_test.cpp", 99)};
    declared.packages = {kPackage};
    const OrderedCases cases = OrderCases(declared, "program");
    ASSERT_EQ(cases.error, "");
    EXPECT_EQ(cases.package_path, "example.org/p");
    ASSERT_EQ(Names(cases), expected) << "order " << orders;
    ++orders;
  } while (
      std::next_permutation(tests.begin(), tests.end(),
                            [](const DeclaredTest& a, const DeclaredTest& b) {
                              return a.test.name < b.test.name;
                            }));
  // Five distinct names have 5! = 120 orders. A smaller count would mean that the loop started
  // past the first permutation and skipped some.
  EXPECT_EQ(orders, 120);
}

// The path of a header that two files include reaches the registry through
// two pointers, one per file (two arrays, which never share an address): its
// entries still go by line among all the entries of that path.
TEST(CaseRegistry, OnePathThroughTwoPointers) {
  // The lines are split so that comparing addresses would show: it would keep 7 and 4 apart from 2
  // and 9, giving 2, 9, 4, 7 or 4, 7, 2, 9. Comparing the text gives 2, 4, 7, 9.
  static const char kFromOneFile[] = "/x/cases.h";
  static const char kFromAnother[] = "/x/cases.h";
  Declarations declared;
  declared.tests = {
      TestAt("TestB1", "/x/b_test.cpp", 1), TestAt("TestH7", kFromOneFile, 7),
      TestAt("TestH2", kFromAnother, 2), TestAt("TestH9", kFromAnother, 9),
      TestAt("TestH4", kFromOneFile, 4)};
  declared.packages = {kPackage};
  const OrderedCases cases = OrderCases(declared, "program");
  ASSERT_EQ(cases.error, "");
  EXPECT_EQ(Names(cases),
            (std::vector<std::string>{"TestB1", "TestH2", "TestH4", "TestH7",
                                      "TestH9"}));
}

TEST(CaseRegistry, Errors) {
  struct Case {
    const char* what;
    Declarations declared;
    std::string error;
  };
  // The places in a message follow the registry's order, not the declaration order: z.cpp:2 is
  // declared before b.cpp:9 but named after it. With several clashing names, one is reported:
  // TestB, whose first place a.cpp:1 sorts before TestA's b.cpp:1, and with only the first two of
  // its three places. Names are compared after white space has become underscores, so a tab and a
  // space clash, and so do the display name "Users can" and the routine Users_can.
  const Case cases[] = {
      {"two packages",
       {{}, {}, {{"two", {"/s/z.cpp", 2}}, {"one", {"/s/b.cpp", 9}}}},
       "HARNESS_PACKAGE is declared more than once, at b.cpp:9 and z.cpp:2; "
       "an executable has one"},
      {"test twice",
       {{TestAt("TestA", "/s/b_test.cpp", 3), TestAt("TestB", "/s/a.cpp", 1),
         TestAt("TestA", "/t/a_test.cpp", 8)},
        {},
        {kPackage}},
       "HARNESS_TEST_CASE(TestA) is declared twice, at a_test.cpp:8 and "
       "b_test.cpp:3; names must be unique"},
      {"names declared more than twice, the later name first",
       {{TestAt("TestB", "/s/e.cpp", 1), TestAt("TestA", "/s/b.cpp", 1),
         TestAt("TestB", "/s/c.cpp", 1), TestAt("TestA", "/s/d.cpp", 1),
         TestAt("TestB", "/s/a.cpp", 1)},
        {},
        {kPackage}},
       "HARNESS_TEST_CASE(TestB) is declared twice, at a.cpp:1 and "
       "c.cpp:1; names must be unique"},
      {"benchmark twice",
       {{},
        {BenchmarkAt("BenchmarkA", "/s/a.cpp", 7),
         BenchmarkAt("BenchmarkA", "/s/a.cpp", 2)},
        {kPackage}},
       "HARNESS_BENCHMARK_CASE(BenchmarkA) is declared twice, at a.cpp:2 and "
       "a.cpp:7; names must be unique"},
      {"display names that differ only in white space",
       {{DisplayAt("Users can use\tdefault", "/s/a_test.cpp", 4),
         DisplayAt("Users can use default", "/s/a_test.cpp", 9)},
        {},
        {kPackage}},
       "HARNESS_TEST_CASE(Users_can_use_default) is declared twice, at "
       "a_test.cpp:4 and a_test.cpp:9; names must be unique"},
      {"a display name clashing with a routine's name",
       {{TestAt("Users_can", "/s/b_test.cpp", 1),
         DisplayAt("Users can", "/s/a_test.cpp", 4)},
        {},
        {kPackage}},
       "HARNESS_TEST_CASE(Users_can) is declared twice, at a_test.cpp:4 and "
       "b_test.cpp:1; names must be unique"},
      {"a label an expression cannot name",
       {{{harness::Test(RoutineName{"TestOne"}, &Routine,
                        Labels{"slow", "a b"}),
          {"/s/a_test.cpp", 4}}},
        {},
        {kPackage}},
       "the label \"a b\" at a_test.cpp:4 is not a run of letters, digits "
       "and \"_.:-\""},
      {"an empty display name",
       {{DisplayAt("", "/s/a_test.cpp", 4)}, {}, {kPackage}},
       "HARNESS_TEST_CASE at a_test.cpp:4 has an empty display name"},
  };
  for (const Case& c : cases) {
    const OrderedCases ordered = OrderCases(c.declared, "program");
    EXPECT_EQ(ordered.error, c.error) << c.what;
    // An error comes with no cases at all, so a caller cannot run part of a registry that was
    // refused.
    EXPECT_TRUE(ordered.tests.empty() && ordered.benchmarks.empty()) << c.what;
  }
}

// HARNESS_PACKAGE wins over the build's path, which wins over the
// executable's name.
TEST(CaseRegistry, PackagePath) {
  struct Case {
    std::vector<DeclaredPackage> packages;
    std::string_view build;
    std::string_view expected;
  };
  // The program argument is the same for each row, so a different result comes from the row's own
  // packages and build path.
  const Case cases[] = {
      {{kPackage}, "from/build", "example.org/p"},
      {{}, "from/build", "from/build"},
      {{}, "", "program"},
  };
  for (const Case& c : cases) {
    Declarations declared;
    declared.tests = {TestAt("TestA", "/s/a_test.cpp", 3)};
    declared.packages = c.packages;
    declared.build_package = c.build;
    const OrderedCases ordered = OrderCases(declared, "program");
    EXPECT_EQ(ordered.error, "");
    EXPECT_EQ(ordered.package_path, c.expected);
  }
}

}  // namespace
}  // namespace harness::detail
