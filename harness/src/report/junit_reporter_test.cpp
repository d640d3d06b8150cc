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
  void SetUp() override {
    char name[] = "/tmp/junit_reporter_test.XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string Written() const {
    std::ifstream in(path_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The text of the testcase named `name`, from its start tag to its end.
  std::string Case(const std::string& text, const std::string& name) const {
    const std::size_t start = text.find("<testcase name=\"" + name + "\"");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find("</testcase>", start) - start);
  }

  std::string path_;
};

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
  EXPECT_EQ(inner.find("outer"), std::string::npos) << inner;
  EXPECT_NE(outer.find("a_test.cpp:1: outer before"), std::string::npos);
  EXPECT_NE(outer.find("a_test.cpp:3: outer while"), std::string::npos);
  EXPECT_NE(outer.find("a_test.cpp:4: outer after"), std::string::npos);
  EXPECT_EQ(outer.find("a_test.cpp:2"), std::string::npos) << outer;
  EXPECT_NE(text.find(" tests=\"2\" failures=\"2\""), std::string::npos);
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
    for (const char* name : {"TestC", "TestA", "TestB"}) {
      log.Add({.routine = name, .file = name, .line = i + 1, .message = "x\n"});
    }
  }
  for (const char* name : {"TestB", "TestA", "TestC"}) {
    junit->TestEnded(Ended(name, Outcome::kFail));
  }
  junit->RunEnded({.passed = false});

  const std::string text = Written();
  for (const std::string name : {"TestA", "TestB", "TestC"}) {
    const std::string testcase = Case(text, name);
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
  RunFinishHooks(end);

  const std::string text = Written();
  const std::size_t before = text.find("name=\"TestBefore\"");
  const std::size_t inner = text.find("name=\"TestOuter/inner\"");
  const std::size_t outer = text.find("name=\"TestOuter\"");
  ASSERT_NE(before, std::string::npos) << text;
  EXPECT_LT(before, inner);
  EXPECT_LT(inner, outer);
  for (const char* name : {"TestOuter/inner", "TestOuter"}) {
    EXPECT_NE(
        Case(text, name).find("<failure message=\"fatal signal SIGSEGV\""),
        std::string::npos)
        << name;
  }
  EXPECT_NE(Case(text, "TestOuter/inner").find("a_test.cpp:9: last words"),
            std::string::npos);
  EXPECT_NE(text.find(" tests=\"3\" failures=\"2\""), std::string::npos);
  EXPECT_TRUE(text.ends_with("  </testsuite>\n</testsuites>\n"));
}

}  // namespace
}  // namespace harness::detail
