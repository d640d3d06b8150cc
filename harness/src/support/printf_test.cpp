/*
 * Compares Printf's results with exact strings, including text of 10000 characters and more.
 */
#include "printf.h"

#include <gtest/gtest.h>

#include <string>

namespace harness::detail {
namespace {

TEST(PrintfTest, WritesWhatSnprintfWould) {
  EXPECT_EQ(Printf("%s", ""), "");
  // The double nearest 1.005 lies just below it, hence "1.00".
  EXPECT_EQ(Printf("%-6s|%4d|%.2f", "ab", 7, 1.005), "ab    |   7|1.00");
  EXPECT_EQ(Printf("%*.*f %s", 14, 3, 3.14159, "ns/op"),
            "         3.142 ns/op");
}

TEST(PrintfTest, KeepsTextLongerThanAnyFixedBuffer) {
  const std::string long_word(10000, 'x');
  const std::string text = Printf("<%s>%d", long_word.c_str(), 42);
  EXPECT_EQ(text, "<" + long_word + ">42");
}

TEST(PrintfTest, KeepsEmbeddedNulBytes) {
  const std::string text = Printf("a%cb", '\0');
  // The explicit length matters: without it the expected string would end at the NUL.
  EXPECT_EQ(text, std::string("a\0b", 3));
}

}  // namespace
}  // namespace harness::detail
