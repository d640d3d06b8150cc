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

// A text nothing was written to yet has no block: every call works on it.
TEST(PreparedTextTest, BeforeTheFirstText) {
  PreparedText cleared;
  cleared.Clear();
  EXPECT_EQ(cleared.View(), "");
  cleared.Append("");
  EXPECT_EQ(cleared.View(), "");
  cleared.Append("after a clear");
  EXPECT_EQ(cleared.View(), "after a clear");

  PreparedText set;
  set.Set("");
  EXPECT_EQ(set.View(), "");
  set.Set(std::string(1000, 'x'));
  EXPECT_EQ(set.View(), std::string(1000, 'x'));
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
