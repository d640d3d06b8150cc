/*
 * Drives a JunitReporter by hand through the calls a run makes and compares the XML file it leaves
 * with the text expected. A test starts a report on a temporary file, then feeds it routine
 * starts, log entries and ends. It finishes the report with RunEnded, or with RunFinishHooks to
 * imitate a run cut short, and only then reads the file back. The live log is the reporter itself,
 * so entries reach the routines started through the same object.
 */
#include "junit_reporter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "abrupt_end.h"

namespace harness::detail {
namespace {

class JunitReporterTest : public testing::Test {
 protected:
  // A failed assertion here is fatal, and the test body does not run without a file.
  void SetUp() override {
    // mkstemp replaces the six X's in place, so the name is a writable array and is copied to
    // path_ only after the call.
    char name[] = "/tmp/junit_reporter_test.XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the unique name is wanted; Start gets the path and opens the file itself.
    close(fd);
    path_ = name;
  }
  // Runs after the test body has returned, when the body's own reporter is already destroyed.
  void TearDown() override { std::remove(path_.c_str()); }

  // Reads the file afresh at each call, so it shows what has been written by then and nothing the
  // reporter still gathers in memory.
  std::string Written() const {
    std::ifstream in(path_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The text of the testcase named `name`, from its start tag to its end.
  std::string Case(const std::string& text, const std::string& name) const {
    // The quote that closes the name makes the match exact. Without it a search for TestOuter
    // would stop at TestOuter/inner, whose case comes earlier in the file.
    const std::size_t start = text.find("<testcase name=\"" + name + "\"");
    // For a missing case, a check that some text is present fails on the empty result, but a check
    // that it is absent passes; an absence check therefore needs a presence check beside it.
    if (start == std::string::npos) return "";
    // The end tag is left out. Testcases are not nested in the XML, so the first end tag after the
    // start belongs to this case.
    return text.substr(start, text.find("</testcase>", start) - start);
  }

  std::string path_;
};

// The other fields keep their defaults; a caller that needs a depth sets it on the result.
RoutineEnd Ended(std::string_view name, Outcome outcome) {
  RoutineEnd end;
  end.name = name;
  end.outcome = outcome;
  return end;
}

// A routine may start others inside itself (subtests): each gets its own
// case, the inner one first, and each log entry belongs to the routine it
// names, whichever is innermost.
TEST_F(JunitReporterTest, NestedRoutinesEachGetTheirOwnCaseAndLog) {
  std::string error;
  auto junit = JunitReporter::Start(path_, "pkg", error);
  ASSERT_NE(junit, nullptr) << error;
  LogSink& log = *junit->LiveLog();
  junit->TestStarted({.name = "TestOuter"});
  log.Add({.routine = "TestOuter",
           .file = "a_test.cpp",
           .line = 1,
           .message = "outer before\n"});
  junit->TestStarted({.name = "TestOuter/inner"});
  log.Add({.routine = "TestOuter/inner",
           .file = "a_test.cpp",
           .line = 2,
           .message = "inner\n"});
  // Names the outer test while the inner one is the latest still open, so giving entries to the
  // innermost routine would put this one in the wrong case.
  log.Add({.routine = "TestOuter",
           .file = "a_test.cpp",
           .line = 3,
           .message = "outer while inner runs\n"});
  junit->TestEnded(Ended("TestOuter/inner", Outcome::kFail));
  log.Add({.routine = "TestOuter",
           .file = "a_test.cpp",
           .line = 4,
           .message = "outer after\n"});
  junit->TestEnded(Ended("TestOuter", Outcome::kFail));
  junit->RunEnded({.passed = false});

  const std::string text = Written();
  EXPECT_LT(text.find("name=\"TestOuter/inner\""),
            text.find("name=\"TestOuter\""));
  const std::string inner = Case(text, "TestOuter/inner");
  const std::string outer = Case(text, "TestOuter");
  EXPECT_NE(inner.find("a_test.cpp:2: inner"), std::string::npos) << inner;
  // The search is case-sensitive: the capital O in the case's own name does not match, so only a
  // message of the outer test could.
  EXPECT_EQ(inner.find("outer"), std::string::npos) << inner;
  EXPECT_NE(outer.find("a_test.cpp:1: outer before"), std::string::npos);
  EXPECT_NE(outer.find("a_test.cpp:3: outer while"), std::string::npos);
  EXPECT_NE(outer.find("a_test.cpp:4: outer after"), std::string::npos);
  EXPECT_EQ(outer.find("a_test.cpp:2"), std::string::npos) << outer;
  EXPECT_NE(text.find(" tests=\"2\" failures=\"2\""), std::string::npos);
  // The closing tags are rewritten after each batch of cases, so this also shows that nothing of
  // an earlier write is left behind them.
  EXPECT_TRUE(text.ends_with("  </testsuite>\n</testsuites>\n"));
}

// Parallel tests are open side by side and end in any order; each keeps the
// entries that name it, wherever it is in the list.
TEST_F(JunitReporterTest, SideBySideRoutinesEndInAnyOrderWithTheirOwnLogs) {
  std::string error;
  auto junit = JunitReporter::Start(path_, "pkg", error);
  ASSERT_NE(junit, nullptr) << error;
  LogSink& log = *junit->LiveLog();
  for (const char* name : {"TestA", "TestB", "TestC"}) {
    junit->TestStarted({.name = name});
  }
  for (int i = 0; i < 3; ++i) {
    // The order differs from that of the starts, so neither the latest started routine nor the
    // latest logged one is the right owner by chance.
    for (const char* name : {"TestC", "TestA", "TestB"}) {
      // With the routine's name as the file, each formatted entry tells its owner, such as
      // "TestB:2: x".
      log.Add({.routine = name, .file = name, .line = i + 1, .message = "x\n"});
    }
  }
  // TestB leaves from the middle of the open list, then TestA from its front, then TestC as the
  // last one left.
  for (const char* name : {"TestB", "TestA", "TestC"}) {
    junit->TestEnded(Ended(name, Outcome::kFail));
  }
  junit->RunEnded({.passed = false});

  const std::string text = Written();
  for (const std::string name : {"TestA", "TestB", "TestC"}) {
    const std::string testcase = Case(text, name);
    // Each case is checked against all nine entries: its own three must be there and the other six
    // must not.
    for (const std::string other : {"TestA", "TestB", "TestC"}) {
      for (int line = 1; line <= 3; ++line) {
        const std::string entry = other + ":" + std::to_string(line) + ": x";
        EXPECT_EQ(testcase.find(entry) != std::string::npos, other == name)
            << name << " and " << entry;
      }
    }
  }
}

// Cut short inside a nested routine, every open routine fails with the
// reason, after the cases that had ended.
TEST_F(JunitReporterTest, AbandonedInsideANestedRoutineFailsEveryOpenOne) {
  std::string error;
  auto junit = JunitReporter::Start(path_, "pkg", error);
  ASSERT_NE(junit, nullptr) << error;
  junit->TestStarted({.name = "TestBefore"});
  junit->TestEnded(Ended("TestBefore", Outcome::kPass));
  junit->TestStarted({.name = "TestOuter"});
  junit->TestStarted({.name = "TestOuter/inner"});
  junit->LiveLog()->Add({.routine = "TestOuter/inner",
                         .file = "a_test.cpp",
                         .line = 9,
                         .message = "last words\n"});
  AbruptEnd end;
  end.reason = "fatal signal SIGSEGV";
  // Takes the place of TestEnded and RunEnded for the two open tests. The reporter must still be
  // alive, since its hook reads their names and logs.
  RunFinishHooks(end);

  const std::string text = Written();
  const std::size_t before = text.find("name=\"TestBefore\"");
  const std::size_t inner = text.find("name=\"TestOuter/inner\"");
  const std::size_t outer = text.find("name=\"TestOuter\"");
  ASSERT_NE(before, std::string::npos) << text;
  EXPECT_LT(before, inner);
  // Open routines are written with the latest started first, which keeps a subtest ahead of its
  // parent as in a normal run.
  EXPECT_LT(inner, outer);
  for (const char* name : {"TestOuter/inner", "TestOuter"}) {
    EXPECT_NE(
        Case(text, name).find("<failure message=\"fatal signal SIGSEGV\""),
        std::string::npos)
        << name;
  }
  EXPECT_NE(Case(text, "TestOuter/inner").find("a_test.cpp:9: last words"),
            std::string::npos);
  // Three cases count, the one that had passed and the two left open, and only the open ones are
  // failures.
  EXPECT_NE(text.find(" tests=\"3\" failures=\"2\""), std::string::npos);
  EXPECT_TRUE(text.ends_with("  </testsuite>\n</testsuites>\n"));
}

// Entries need a function to be built, but the tests below call the reporter directly and do not
// run it.
void NoTest(TestContext&) {}
void NoBenchmark(BenchContext&) {}

// The labels stand in the order declared. The last line is 20 characters long with its line feed,
// which a row below relies on to insert text before it.
constexpr std::string_view kSlowProperties =
    "      <properties>\n"
    "        <property name=\"label\" value=\"slow\"/>\n"
    "        <property name=\"label\" value=\"net:io\"/>\n"
    "      </properties>\n";

// A registered test or benchmark with labels carries them as properties,
// first in its case, whatever its outcome; a subtest (even one whose full
// name is a registered test's), an unlabelled entry and an entry of the
// other kind under the same name carry none.
TEST_F(JunitReporterTest, LabelsArePropertiesOfTheirOwnEntriesOnly) {
  // The reporter keeps views of these entries, so they are declared before the loop and outlive
  // each report made in it.
  const harness::Test tests[] = {
      harness::Test({"TestSlow", "a_test.cpp", 1}, &NoTest,
                    harness::Labels{"slow", "net:io"}),
      harness::Test({"TestPlain", "a_test.cpp", 2}, &NoTest),
      harness::Test({"Shared", "a_test.cpp", 3}, &NoTest,
                    harness::Labels{"as-test"}),
      // A registered name may hold a slash, as a subtest's full name does.
      harness::Test({"TestA/b", "a_test.cpp", 4}, &NoTest,
                    harness::Labels{"slashed"}),
  };
  // Shared is also a test, with another label, and BenchmarkSlow is a benchmark only; a lookup
  // that ignored the kind would give a row the wrong labels.
  const harness::Benchmark benchmarks[] = {
      harness::Benchmark({"BenchmarkSlow", "a_test.cpp", 4}, &NoBenchmark,
                         harness::Labels{"slow", "net:io"}),
      harness::Benchmark({"Shared", "a_test.cpp", 5}, &NoBenchmark,
                         harness::Labels{"as-benchmark"}),
  };
  struct Row {
    bool benchmark;
    std::string_view name;
    // Tells a registered routine (0) from a subtest (1) where the name cannot, as in the two
    // TestA/b rows.
    int depth;
    Outcome outcome;
    std::string properties;
    // What follows the properties in the case.
    std::string_view next;
  };
  // The values match the measurement made in the loop, n 100 and 2.5 ns per operation. They follow
  // the labels inside the same properties element.
  const std::string figures =
      "        <property name=\"n\" value=\"100\"/>\n"
      "        <property name=\"ns_per_op\" value=\"2.5\"/>\n";
  // For the passing BenchmarkSlow, the figures go in 20 characters before the end of
  // kSlowProperties, that is, just before its closing tag. The failing one is measured too, yet
  // expects its labels alone.
  const Row rows[] = {
      {false, "TestSlow", 0, Outcome::kPass, std::string(kSlowProperties),
       "    </testcase>"},
      {false, "TestSlow", 0, Outcome::kFail, std::string(kSlowProperties),
       "      <failure message=\"a_test.cpp:7: why\""},
      {false, "TestSlow", 0, Outcome::kSkip, std::string(kSlowProperties),
       "      <skipped message=\"a_test.cpp:7: why\""},
      {false, "TestSlow/sub", 1, Outcome::kPass, "", "    </testcase>"},
      {false, "TestA/b", 0, Outcome::kPass,
       "      <properties>\n"
       "        <property name=\"label\" value=\"slashed\"/>\n"
       "      </properties>\n",
       "    </testcase>"},
      {false, "TestA/b", 1, Outcome::kPass, "", "    </testcase>"},
      {false, "TestPlain", 0, Outcome::kFail, "", "      <failure"},
      {false, "Shared", 0, Outcome::kPass,
       "      <properties>\n"
       "        <property name=\"label\" value=\"as-test\"/>\n"
       "      </properties>\n",
       "    </testcase>"},
      {false, "BenchmarkSlow", 0, Outcome::kPass, "", "    </testcase>"},
      {true, "BenchmarkSlow", 0, Outcome::kPass,
       std::string(kSlowProperties)
           .insert(kSlowProperties.size() - 20, figures),
       "      <system-out>BenchmarkSlow"},
      {true, "BenchmarkSlow", 0, Outcome::kFail, std::string(kSlowProperties),
       "      <failure"},
      {true, "Shared", 0, Outcome::kPass,
       "      <properties>\n"
       "        <property name=\"label\" value=\"as-benchmark\"/>\n" +
           figures + "      </properties>\n",
       "      <system-out>Shared"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.benchmark ? "benchmark " : "test ") +
                 std::string(row.name) + " " +
                 std::string(OutcomeWord(row.outcome)));
    std::string error;
    // Start empties the file, so each row finds only its own case in it.
    auto junit = JunitReporter::Start(
        path_, "pkg", error, {.tests = tests, .benchmarks = benchmarks});
    ASSERT_NE(junit, nullptr) << error;
    const RoutineStart start{.name = row.name, .depth = row.depth};
    RoutineEnd end = Ended(row.name, row.outcome);
    end.depth = row.depth;
    if (row.benchmark) {
      junit->MeasurementStarted(start);
      Measurement measured;
      measured.name = row.name;
      measured.n = 100;
      measured.ns_per_op = 2.5;
      // The figures must arrive between the measurement's start and its end, which writes them
      // into the case.
      junit->Measured(measured);
    } else {
      junit->TestStarted(start);
    }
    // Passing rows log nothing, since a passing test's log would add a system-out element where
    // the row expects the end tag.
    if (row.outcome != Outcome::kPass) {
      junit->LiveLog()->Add({.routine = row.name,
                             .file = "a_test.cpp",
                             .line = 7,
                             .message = "why\n"});
    }
    if (row.benchmark) {
      junit->MeasurementEnded(end);
    } else {
      junit->TestEnded(end);
    }
    junit->RunEnded({.passed = row.outcome != Outcome::kFail});
    // Ends this report before the file is read and before the next row starts one, as only one may
    // exist at a time.
    junit.reset();

    // Case leaves out the end tag, which is put back because several rows expect it right after
    // the properties.
    const std::string testcase =
        Case(Written(), std::string(row.name)) + "</testcase>";
    const std::string head = "<testcase name=\"" + std::string(row.name) +
                             "\" classname=\"pkg\" time=\"0.000\">\n";
    // Compares only the start of the case, up to the end of next. With no properties expected,
    // next must follow the start tag directly, which proves that no properties element was
    // written.
    EXPECT_EQ(testcase.substr(
                  0, head.size() + row.properties.size() + row.next.size()),
              head + row.properties + std::string(row.next));
  }
}

// A labelled test in flight when the run is cut short keeps its labels in
// the case that fails it, whether the report saw it start or not.
TEST_F(JunitReporterTest, AnAbandonedLabelledTestKeepsItsLabels) {
  const harness::Test tests[] = {
      harness::Test({"TestSlow", "a_test.cpp", 1}, &NoTest,
                    harness::Labels{"slow", "net:io"}),
  };
  std::string error;
  auto junit = JunitReporter::Start(path_, "pkg", error,
                                    {.tests = tests, .benchmarks = {}});
  ASSERT_NE(junit, nullptr) << error;
  junit->TestStarted({.name = "TestSlow"});
  AbruptEnd end;
  end.reason = "fatal signal SIGSEGV";
  RunFinishHooks(end);

  const std::string testcase = Case(Written(), "TestSlow");
  // Stops before the time's value, which is not compared here.
  const std::string head =
      "<testcase name=\"TestSlow\" classname=\"pkg\" time=\"";
  ASSERT_TRUE(testcase.starts_with(head)) << testcase;
  // Skips the start tag's line; the properties must begin on the line after it.
  const std::size_t properties = testcase.find('\n') + 1;
  // 14 is the length of "      <failure", so the comparison ends before the element's attributes.
  EXPECT_EQ(testcase.substr(properties, kSlowProperties.size() + 14),
            std::string(kSlowProperties) + "      <failure");
}

}  // namespace
}  // namespace harness::detail
