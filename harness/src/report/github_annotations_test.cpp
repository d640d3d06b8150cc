#include "github_annotations.h"

#include <gtest/gtest.h>

namespace harness::detail {
namespace {

TEST(GithubErrorCommandTest, EscapesMessageAndPropertiesAsWorkflowCommands) {
  struct Case {
    std::string_view file;
    int line;
    std::string_view title;
    std::string_view message;
    std::string_view want;
  };
  const Case kCases[] = {
      {"src/a_test.cpp", 12, "TestA", "want 1, got 2",
       "::error file=src/a_test.cpp,line=12,title=TestA::want 1, got 2\n"},
      // %, CR and LF everywhere; : and , only in properties.
      {"dir,x/a:b.cpp", 3, "TestB/case:1,2", "100% done\r\nnext: a, b",
       "::error file=dir%2Cx/a%3Ab.cpp,line=3,title=TestB/case%3A1%2C2::100%25 "
       "done%0D%0Anext: a, b\n"},
      {"%0A.cpp", 1, "T%", "%0A",
       "::error file=%250A.cpp,line=1,title=T%25::%250A\n"},
      // No file: neither file nor line; a line of 0 is left out.
      {"", 7, "TestC", "from the harness",
       "::error title=TestC::from the harness\n"},
      {"a.cpp", 0, "TestD", "m", "::error file=a.cpp,title=TestD::m\n"},
      {"", 0, "", "", "::error::\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GithubErrorCommand(c.file, c.line, c.title, c.message), c.want)
        << c.message;
  }
}

}  // namespace
}  // namespace harness::detail
