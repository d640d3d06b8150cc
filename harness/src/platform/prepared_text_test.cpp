#include "prepared_text.h"

#include <gtest/gtest.h>

#include <string>

namespace harness::detail {
namespace {

TEST(PreparedTextTest, SetAppendAndClear) {
  PreparedText text;
  EXPECT_EQ(text.View(), "");
  text.Set("--- FAIL: TestX (");
  EXPECT_EQ(text.View(), "--- FAIL: TestX (");
  text.Set("head");
  text.Append(" and more");
  EXPECT_EQ(text.View(), "head and more");
  text.Clear();
  EXPECT_EQ(text.View(), "");
}

// A reader holding a view of the text before it grew past its block still
// reads what it saw: the old block is kept until Clear.
TEST(PreparedTextTest, AViewSurvivesGrowth) {
  PreparedText text;
  text.Set("first entry\n");
  const std::string_view before = text.View();
  std::string expected = "first entry\n";
  for (int i = 0; i < 1000; ++i) {
    const std::string entry = "entry " + std::to_string(i) + "\n";
    text.Append(entry);
    expected += entry;
  }
  EXPECT_EQ(before, "first entry\n");
  EXPECT_EQ(text.View(), expected);
}

}  // namespace
}  // namespace harness::detail
