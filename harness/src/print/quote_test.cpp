#include "quote.h"

#include <gtest/gtest.h>

namespace harness::detail {
namespace {

using namespace std::string_view_literals;

struct QuoteCase {
  std::string_view text;
  std::string_view want;
};

// The input in C++ escapes, the expected quoted text as a raw string.
constexpr QuoteCase kCases[] = {
    {"", R"("")"},
    {"abc", R"("abc")"},
    {" ~ ", R"(" ~ ")"},
    // Quote, backslash and the controls with a letter of their own.
    {"a\"b", R"("a\"b")"},
    {"a\\b", R"("a\\b")"},
    {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
    // The other ASCII controls and DEL.
    {"\0"sv, R"("\x00")"},
    {"a\0b"sv, R"("a\x00b")"},
    {"\x01", R"("\x01")"},
    {"\x1b[0m", R"("\x1b[0m")"},
    {"\x1f", R"("\x1f")"},
    {"\x7f", R"("\x7f")"},
    // Printable characters beyond ASCII.
    {"caf\u00e9", R"("café")"},
    {"\u00b5s", R"("µs")"},
    {"\u00a1\u00ae", R"("¡®")"},
    {"\u65e5\u672c", R"("日本")"},
    {"\u2010", R"("‐")"},
    {"\uf900", "\"\uf900\""},  // just past private use
    {"\ufffd", R"("�")"},
    {"\U0001f600", R"("😀")"},
    // Bytes that are not well-formed UTF-8, each escaped on its own.
    {"caf\xc3", R"("caf\xc3")"},
    {"\xc3(", R"("\xc3(")"},
    {"\x80", R"("\x80")"},
    {"\xbf\x80", R"("\xbf\x80")"},
    {"\xfe\xff", R"("\xfe\xff")"},
    {"\xc0\xaf", R"("\xc0\xaf")"},                  // overlong '/'
    {"\xc1\xbf", R"("\xc1\xbf")"},                  // overlong DEL
    {"\xe0\x80\xaf", R"("\xe0\x80\xaf")"},          // overlong, 3 bytes
    {"\xf0\x80\x80\xaf", R"("\xf0\x80\x80\xaf")"},  // overlong, 4 bytes
    {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // surrogate U+D800
    {"\xed\xbf\xbf", R"("\xed\xbf\xbf")"},          // surrogate U+DFFF
    {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // U+110000
    {"\xf5\x80\x80\x80", R"("\xf5\x80\x80\x80")"},
    {"\xe6\x97", R"("\xe6\x97")"},  // cut short at the end
    {"\xe6\x97"
     "a",
     R"("\xe6\x97a")"},  // cut short by an ASCII character
    {"\xf0\x9f\x98"
     "\u00e9",
     R"("\xf0\x9f\x98é")"},  // cut short by another sequence
    // Code points that would not show or could pass for a space.
    {"\u0080", R"("\u0080")"},
    {"\u009f", R"("\u009f")"},
    {"\u00a0", R"("\u00a0")"},
    {"\u00ad", R"("\u00ad")"},
    {"\u200b", R"("\u200b")"},
    {"\u200f", R"("\u200f")"},
    {"\u2028\u2029", R"("\u2028\u2029")"},
    {"\u202a", R"("\u202a")"},
    {"\u202e", R"("\u202e")"},
    {"\u2060", R"("\u2060")"},
    {"\u2064", R"("\u2064")"},
    {"\u2066", R"("\u2066")"},
    {"\u3000", R"("\u3000")"},
    {"\ue000", R"("\ue000")"},
    {"\uf8ff", R"("\uf8ff")"},
    {"\ufdd0", R"("\ufdd0")"},
    {"\ufeff", R"("\ufeff")"},
    {"\ufffe\uffff", R"("\ufffe\uffff")"},
    {"\U0001fffe", R"("\U0001fffe")"},
    {"\U000e0001", R"("\U000e0001")"},
    {"\U000f0000", R"("\U000f0000")"},
    {"\U0010fffd", R"("\U0010fffd")"},
    {"\U0010ffff", R"("\U0010ffff")"},
    {"a\u200bb", R"("a\u200bb")"},
};

TEST(QuoteTest, Table) {
  for (const QuoteCase& c : kCases) {
    EXPECT_EQ(Quote(c.text), c.want);
  }
}

// The bare form escapes the same characters, but not the quote and the
// backslash, which need escaping only inside quotes.
TEST(EscapeUnseenTest, EscapesAsQuoteDoesWithoutQuoting) {
  for (const QuoteCase& c : kCases) {
    if (c.text.find_first_of("\"\\") != std::string_view::npos) continue;
    EXPECT_EQ("\"" + EscapeUnseen(c.text) + "\"", c.want);
  }
  EXPECT_EQ(EscapeUnseen(R"(a"b\c)"), R"(a"b\c)");
}

}  // namespace
}  // namespace harness::detail
