/*
 * Checks the flag value's format from both sides: a request survives being written and read back,
 * and malformed texts are refused.
 */
#include "death_request.h"

#include <gtest/gtest.h>

namespace harness::detail {
namespace {

TEST(DeathRequestTest, ReadsBackWhatItWrites) {
  // The escaped slash, the "#" and the spaces must come through unchanged, since line feeds alone
  // divide the fields.
  const DeathRequest request{.parent = 4321,
                             .report_fd = 3,
                             .routine = "TestX/a\\/b#01",
                             .line = 17,
                             .occurrence = 2,
                             .file = "/src/dir with space/x_test.cpp"};
  const std::optional<DeathRequest> read =
      ParseDeathRequest(FormatDeathRequest(request));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->parent, 4321);
  EXPECT_EQ(read->report_fd, 3);
  EXPECT_EQ(read->routine, request.routine);
  EXPECT_EQ(read->line, 17);
  EXPECT_EQ(read->occurrence, 2);
  EXPECT_EQ(read->file, request.file);
}

TEST(DeathRequestTest, RejectsWhatItDidNotWrite) {
  // The text without a file holds four line feeds, so the fifth search fails before a number is
  // read. 99999999999 does not fit a 32-bit int, which from_chars reports as an error.
  for (const char* text : {
           "",
           "1\n3\nTestX\n17\n0",                  // no file
           "1\n3\n\n17\n0\nx.cpp",                // no routine
           "1\n3\nTestX\n17\n\nx.cpp",            // no occurrence
           "1\n3\nTestX\n17x\n0\nx.cpp",          // trailing text in a number
           "1\n-1\nTestX\n17\n0\nx.cpp",          // no descriptor
           "1\n3\nTestX\n99999999999\n0\nx.cpp",  // out of range
       }) {
    EXPECT_FALSE(ParseDeathRequest(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace harness::detail
