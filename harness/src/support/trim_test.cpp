/*
 * Checks both the text Trim returns and that the result still points into its argument.
 */
#include "trim.h"

#include <gtest/gtest.h>

#include <string_view>

namespace harness::detail {
namespace {

TEST(TrimTest, DropsWhiteSpaceAtBothEndsOnly) {
  using namespace std::string_view_literals;
  // The sv suffix carries the literal's length; a view built from a plain pointer would end at the
  // leading NUL and be empty.
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n\r\v\f", ""},
      {"4", "4"},
      {"  4 ", "4"},
      {"\t1, 2\n", "1, 2"},
      {"\v8\f", "8"},
      {"a b", "a b"},
      // A NUL byte and a non-breaking space are not white space.
      {"\0 x"sv, "\0 x"sv},
      {"\xc2\xa0x", "\xc2\xa0x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << '"' << c.text << '"';
  }
}

TEST(TrimTest, ReturnsAViewIntoTheText) {
  const std::string_view text = "  middle  ";
  const std::string_view trimmed = Trim(text);
  // Two leading spaces are dropped, so the view starts at offset 2.
  EXPECT_EQ(trimmed.data(), text.data() + 2);
  EXPECT_EQ(trimmed.size(), 6u);
}

}  // namespace
}  // namespace harness::detail
