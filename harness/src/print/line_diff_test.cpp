/*
 * Checks line diffs by comparing the whole text, except for one very large diff where only chosen
 * parts are compared. Small cases run from a table through a helper that starts with an empty
 * string, so the expected text is exactly what was appended. Together the cases settle the hunk
 * headers, the two lines of context on each side, the escapes for characters that don't show, and
 * the cuts for long output.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "harness/print.h"

namespace harness::detail {
namespace {

std::string Diff(std::string_view lhs, std::string_view rhs) {
  std::string out;
  AppendLineDiff(out, lhs, rhs);
  return out;
}

// "line 1\nline 2\n...line n", the lines numbered from 1.
std::string Numbered(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    if (i != 1) text += '\n';
    text += "line " + std::to_string(i);
  }
  return text;
}

struct DiffCase {
  std::string_view name;
  std::string lhs;
  std::string rhs;
  std::string_view want;
};

TEST(LineDiff, MarksTheLinesThatDiffer) {
  const std::string ten = Numbered(10);
  const DiffCase cases[] = {
      {"equal", "a\nb", "a\nb", ""},
      {"one line changed, context around it", ten,
       "line 1\nline 2\nline 3\nline 4\nline five\nline 6\nline 7\nline "
       "8\nline 9\nline 10",
       "@@ -3,5 +3,5 @@\n"
       " line 3\n"
       " line 4\n"
       "-line 5\n"
       "+line five\n"
       " line 6\n"
       " line 7"},
      {"first line", "a\nb\nc\nd", "x\nb\nc\nd",
       "@@ -1,3 +1,3 @@\n-a\n+x\n b\n c"},
      {"line added at the end", "a\nb", "a\nb\nc",
       "@@ -1,2 +1,3 @@\n a\n b\n+c"},
      {"line removed in the middle", "a\nb\nc", "a\nc",
       "@@ -1,3 +1,2 @@\n a\n-b\n c"},
      {"into an empty text", "", "a", "@@ -1,1 +1,1 @@\n-\n+a"},
      {"a line feed at the end", "a\nb", "a\nb\n",
       "@@ -1,2 +1,3 @@\n a\n b\n+"},
      {"changes near each other share a hunk", ten,
       "line 1\nline 2\nX\nline 4\nline 5\nline 6\nline 7\nY\nline "
       "9\nline 10",
       "@@ -1,10 +1,10 @@\n line 1\n line 2\n-line 3\n+X\n line 4\n line "
       "5\n line 6\n line 7\n-line 8\n+Y\n line 9\n line 10"},
      {"changes far apart get a hunk each", Numbered(20),
       "line 1\nX\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline "
       "9\nline 10\nline 11\nline 12\nline 13\nline 14\nline 15\nline "
       "16\nline 17\nline 18\nY\nline 20",
       "@@ -1,4 +1,4 @@\n line 1\n-line 2\n+X\n line 3\n line 4\n"
       "@@ -17,4 +17,4 @@\n line 17\n line 18\n-line 19\n+Y\n line 20"},
      {"invisible differences show as escapes", "tab\there\nend  \nx\r",
       "tab    here\nend\nx",
       "@@ -1,3 +1,3 @@\n-tab\\there\n-end\\x20\\x20\n-x\\r\n+tab    "
       "here\n+end\n+x"},
  };
  for (const DiffCase& c : cases) {
    EXPECT_EQ(Diff(c.lhs, c.rhs), c.want) << c.name;
  }
}

TEST(LineDiff, AppendsToWhatIsThere) {
  std::string out = "differ:\n";
  AppendLineDiff(out, "a", "b");
  EXPECT_EQ(out, "differ:\n@@ -1,1 +1,1 @@\n-a\n+b");
}

TEST(LineDiff, LongDiffsAreCut) {
  // 200 lines changed: 100 lines shown, the rest counted.
  std::string lhs;
  std::string rhs;
  // Both texts end in a line feed, so each has a 201st, empty line that matches, hence 201 in the
  // header. Of the 400 differing lines, 100 removals are shown and 300 counted.
  for (int i = 0; i < 200; ++i) {
    lhs += "old " + std::to_string(i) + "\n";
    rhs += "new " + std::to_string(i) + "\n";
  }
  const std::string diff = Diff(lhs, rhs);
  std::string want = "@@ -1,201 +1,201 @@";
  for (int i = 0; i < 100; ++i) want += "\n-old " + std::to_string(i);
  want += "\n... (300 more differing lines)";
  EXPECT_EQ(diff, want);

  // A single line is cut as well: 4096 bytes stay and 5000 - 4096 = 904 are counted.
  const std::string long_line(5000, 'x');
  EXPECT_EQ(Diff(long_line, ""), "@@ -1,1 +1,1 @@\n-" + std::string(4096, 'x') +
                                     "... (904 more bytes)\n+");
}

TEST(LineDiff, LargeTextsWithFewChanges) {
  // Far apart in 20,000 lines, two changes still get small hunks of their
  // own; with more changes than the search follows, the middle shows as
  // replaced.
  std::string lhs = Numbered(20000);
  std::string rhs = lhs;
  rhs.replace(rhs.find("line 10\n"), 7, "line ten");
  rhs.replace(rhs.find("line 19990\n"), 10, "line 19,990");
  EXPECT_EQ(Diff(lhs, rhs),
            "@@ -8,5 +8,5 @@\n line 8\n line 9\n-line 10\n+line ten\n line "
            "11\n line 12\n@@ -19988,5 +19988,5 @@\n line 19988\n line "
            "19989\n-line 19990\n+line 19,990\n line 19991\n line 19992");

  std::string every_other;
  std::string all;
  // Each text has 8001 lines. The first and last match, so replacing the middle gives 2 * 7999 =
  // 15,998 differing lines. The limit of 100 takes in the leading context line, which leaves 99
  // shown and 15,899 counted.
  for (int i = 0; i < 4000; ++i) {
    all += "same\nchanged " + std::to_string(i) + "\n";
    every_other += "same\nother " + std::to_string(i) + "\n";
  }
  const std::string cut = Diff(all, every_other);
  EXPECT_EQ(cut.substr(0, cut.find('\n')), "@@ -1,8001 +1,8001 @@");
  // A shared line shown as removed proves that the middle was replaced rather than matched.
  EXPECT_NE(cut.find("-same\n"), std::string::npos) << cut.substr(0, 200);
  EXPECT_EQ(cut.substr(cut.rfind('\n') + 1),
            "... (15,899 more differing lines)");
}

}  // namespace
}  // namespace harness::detail
