#include "kept_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "result_line.h"

namespace harness::detail {
namespace {

std::vector<std::string_view> Entries(std::string_view log) {
  std::vector<std::string_view> entries;
  while (!log.empty()) entries.push_back(TakeKeptEntry(log));
  return entries;
}

TEST(KeptLogTest, CutsALogIntoItsEntries) {
  const struct {
    std::string_view log;
    std::vector<std::string_view> entries;
  } kCases[] = {
      {"", {}},
      {"    a.cpp:1: one\n", {"a.cpp:1: one"}},
      {"    a.cpp:1: one\n    b.cpp:22: two\n",
       {"a.cpp:1: one", "b.cpp:22: two"}},
      // Further lines stay with their entry, indented as they were.
      {"    a.cpp:1: one\n        more\n            deeper\n    a.cpp:2: x\n",
       {"a.cpp:1: one\n        more\n            deeper", "a.cpp:2: x"}},
      // An empty further line, and an entry whose message is empty.
      {"    a.cpp:1: ends twice\n        \n    a.cpp:2: \n",
       {"a.cpp:1: ends twice\n        ", "a.cpp:2: "}},
      // A line indented less than a further line starts an entry.
      {"    a.cpp:1: x\n      y\n", {"a.cpp:1: x", "y"}},
      // Cut short, inside the last entry.
      {"    a.cpp:1: one\n    a.cpp:2: tw", {"a.cpp:1: one", "a.cpp:2: tw"}},
      {"    a.cpp:1: one\n        mo", {"a.cpp:1: one\n        mo"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Entries(c.log), c.entries) << c.log;
  }
}

TEST(KeptLogTest, ReadsBackWhatFormatLogEntryWrote) {
  const char* const kMessages[] = {"plain\n", "two\nlines\n", "\n",
                                   "  leading spaces\n  and again\n"};
  std::string log;
  for (const char* message : kMessages) {
    log += FormatLogEntry("dir/t.cpp", 9, message);
  }
  const std::vector<std::string_view> want = {
      "t.cpp:9: plain", "t.cpp:9: two\n        lines",
      "t.cpp:9: ", "t.cpp:9:   leading spaces\n          and again"};
  EXPECT_EQ(Entries(log), want);
}

TEST(KeptLogTest, LeavesAnEmptyLogEmpty) {
  std::string_view log;
  EXPECT_EQ(TakeKeptEntry(log), "");
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace harness::detail
