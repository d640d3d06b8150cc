/*
 * Checks the exact text of log entries, result lines and indentation. Each test loops over a table
 * of inputs and wanted strings, and a row that fails does not stop the later ones.
 */
#include "result_line.h"

#include <gtest/gtest.h>

#include <chrono>

namespace harness::detail {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(FormatLogEntryTest, Layout) {
  const struct {
    const char* file;
    int line;
    const char* message;
    const char* entry;
  } cases[] = {
      {"/src/examples/a_test.cpp", 12, "Ok!\n", "    a_test.cpp:12: Ok!\n"},
      {"a_test.cpp", 3, "no line feed", "    a_test.cpp:3: no line feed\n"},
      {"dir/b.cpp", 7, "one\ntwo\nthree\n",
       "    b.cpp:7: one\n        two\n        three\n"},
      {"b.cpp", 7, "ends twice\n\n", "    b.cpp:7: ends twice\n        \n"},
      {"b.cpp", 7, "", "    b.cpp:7: \n"},
      {"b.cpp", 7, "\n", "    b.cpp:7: \n"},
      {nullptr, 0, "where?\n", "    ???:1: where?\n"},
      {"", -5, "x\n", "    ???:1: x\n"},
      {"trailing/", 9, "x\n", "    ???:9: x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLogEntry(c.file, c.line, c.message), c.entry)
        << (c.file ? c.file : "null") << ":" << c.line;
  }
}

// 4 ms and 6 ms lie on either side of the 5 ms halfway point, so they pin the rounding to 0.00 and
// 0.01.
TEST(FormatResultLineTest, StatusNameAndTwoDecimalSeconds) {
  const struct {
    const char* status;
    nanoseconds elapsed;
    const char* line;
  } cases[] = {
      {"PASS", nanoseconds(0), "--- PASS: TestX (0.00s)\n"},
      {"PASS", milliseconds(4), "--- PASS: TestX (0.00s)\n"},
      {"FAIL", milliseconds(6), "--- FAIL: TestX (0.01s)\n"},
      {"SKIP", milliseconds(1234), "--- SKIP: TestX (1.23s)\n"},
      {"PASS", std::chrono::seconds(100), "--- PASS: TestX (100.00s)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatResultLine(c.status, "TestX", c.elapsed), c.line);
  }
}

// Empty lines get the margin too, as the row with two line feeds shows, while empty text gets none
// at any depth.
TEST(IndentTest, FourSpacesPerLevelBeforeEachLine) {
  const struct {
    const char* lines;
    int depth;
    const char* want;
  } cases[] = {
      {"--- PASS: A (0.00s)\n", 0, "--- PASS: A (0.00s)\n"},
      {"--- PASS: A/b (0.00s)\n", 1, "    --- PASS: A/b (0.00s)\n"},
      {"--- FAIL: A/b/c (0.00s)\n", 2, "        --- FAIL: A/b/c (0.00s)\n"},
      // A log entry with a further line keeps its own indentation inside.
      {"    b.cpp:7: one\n        two\n", 1,
       "        b.cpp:7: one\n            two\n"},
      {"", 3, ""},
      {"\n\n", 1, "    \n    \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Indent(c.lines, c.depth), c.want) << c.lines << c.depth;
  }
}

}  // namespace
}  // namespace harness::detail
