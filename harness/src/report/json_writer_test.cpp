#include "json_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "quote.h"

namespace harness::detail {
namespace {

std::string Json(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

TEST(AppendJsonStringTest, Escapes) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {"/", R"("/")"},
      {"a\nb\r\n\t", R"("a\nb\r\n\t")"},
      {"\b\f", R"("\b\f")"},
      {"\x01\x1b[0m\x1f", R"("\u0001\u001b[0m\u001f")"},
      {"\x7f", R"("\u007f")"},
      {"nul\0byte"s, R"("nul\u0000byte")"},
      {" ~", R"(" ~")"},
      // Well-formed UTF-8 is kept as it is, at every sequence length and at
      // the edges of the ranges.
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xc2\x80\xdf\xbf", "\"\xc2\x80\xdf\xbf\""},
      {"\xe2\x82\xac", "\"\xe2\x82\xac\""},
      {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf",
       "\"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\""},
      {"\xf0\x9d\x84\x9e", "\"\xf0\x9d\x84\x9e\""},
      {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       "\"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\""},
      // Each byte outside a well-formed sequence becomes one U+FFFD.
      {"\xff", R"("\ufffd")"},
      {"\xfe\xff", R"("\ufffd\ufffd")"},
      {"a\x80z", R"("a\ufffdz")"},
      {"\xbf", R"("\ufffd")"},
      {"\xc3", R"("\ufffd")"},            // cut at the end
      {"\xc3z", R"("\ufffdz")"},          // cut before ASCII
      {"\xe2\x82", R"("\ufffd\ufffd")"},  // three-byte form cut short
      {"\xe2\x82z", R"("\ufffd\ufffdz")"},
      {"\xf0\x9d\x84", R"("\ufffd\ufffd\ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},  // overlong '/'
      {"\xc1\xbf", R"("\ufffd\ufffd")"},
      {"\xe0\x9f\xbf", R"("\ufffd\ufffd\ufffd")"},            // overlong
      {"\xf0\x8f\xbf\xbf", R"("\ufffd\ufffd\ufffd\ufffd")"},  // overlong
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // surrogate D800
      {"\xed\xbf\xbf", R"("\ufffd\ufffd\ufffd")"},            // surrogate DFFF
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above 10FFFF
      {"\xf5\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      // A broken sequence does not swallow the good one after it.
      {"\xe2\xe2\x82\xac", "\"\\ufffd\xe2\x82\xac\""},
      {"\xc3\"", R"("\ufffd\"")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json(c.text), c.json) << Quote(c.text);
  }
}

TEST(AppendJsonStringTest, EveryByteAloneGivesPrintableAscii) {
  // A lone byte is never well-formed beyond ASCII, so the result must be
  // plain printable ASCII: nothing raw reaches the report.
  for (int b = 0; b < 256; ++b) {
    const std::string json = Json(std::string(1, static_cast<char>(b)));
    for (char c : json) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u < 0x7F) << "byte " << b << " gave " << json;
    }
  }
}

// A bounded escape takes whole sequences and escapes only, as many as fit,
// and what it took plus what is left escapes to the same as the whole.
TEST(EscapeJsonIntoTest, TakesWholeSequencesThatFit) {
  const struct {
    std::string_view text;
    std::size_t capacity;
    std::string_view escaped;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"ab\ncd", 3, "ab"},  // "\n" needs 2, 1 left
      {"ab\ncd", 4, "ab\\n"},
      {"a\x01", 6, "a"},  // \u0001 needs 6, 5 left
      {"a\x01", 7, "a\\u0001"},
      {"a\xe2\x82\xac", 3, "a"},  // a 3-byte sequence is never cut
      {"a\xe2\x82\xac", 4, "a\xe2\x82\xac"},
      {"a\xff", 6, "a"},  // \ufffd needs 6
      {"a\xff", 7, "a\\ufffd"},
      {"", 10, ""},
  };
  for (const auto& c : cases) {
    char out[16];
    std::size_t written = 0;
    const std::size_t taken = EscapeJsonInto(c.text, out, c.capacity, written);
    EXPECT_EQ(std::string_view(out, written), c.escaped)
        << Quote(c.text) << " in " << c.capacity;
    std::string whole = Json(c.text);
    std::string pieces =
        "\"" + std::string(out, written) + Json(c.text.substr(taken)).substr(1);
    EXPECT_EQ(pieces, whole) << Quote(c.text) << " in " << c.capacity;
  }
}

// Text longer than one piece of the escaping, with a sequence across the
// piece's boundary, is escaped as a whole would be.
TEST(AppendJsonStringTest, LongTextKeepsSequencesAcrossPieces) {
  std::string text(64 * 1024 - 1, 'a');
  text += "\xe2\x82\xac";
  text += std::string(10, 'b');
  const std::string json = Json(text);
  EXPECT_EQ(json, "\"" + text + "\"");
}

TEST(JsonObjectTest, MembersInOrderOnOneLine) {
  std::string out = "before:";
  JsonObject(out)
      .String("action", "start")
      .String("te\"st", "a\nb")
      .Integer("procs", 4)
      .Integer("negative", -9223372036854775807 - 1)
      .Unsigned("big", 18446744073709551615u)
      .Bool("yes", true)
      .Bool("no", false)
      .Strings("none", {})
      .Strings("labels", std::vector<std::string_view>{"a", "b\"c"})
      .EndLine();
  EXPECT_EQ(out,
            "before:{\"action\":\"start\",\"te\\\"st\":\"a\\nb\",\"procs\":4,"
            "\"negative\":-9223372036854775808,"
            "\"big\":18446744073709551615,\"yes\":true,\"no\":false,"
            "\"none\":[],"
            "\"labels\":[\"a\",\"b\\\"c\"]}\n");

  std::string empty;
  JsonObject(empty).EndLine();
  EXPECT_EQ(empty, "{}\n");
}

TEST(JsonObjectTest, Numbers) {
  const struct {
    double value;
    const char* json;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1234.5678, "1234.5678"},
      {1e-7, "0.0000001"},
      {123456789012.0, "123456789012"},
      {1e21, "1000000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    JsonObject(out).Number("x", c.value).EndLine();
    EXPECT_EQ(out, std::string("{\"x\":") + c.json + "}\n") << c.json;
  }

  // The extremes fit and read back exactly.
  for (double value : {std::numeric_limits<double>::max(),
                       std::numeric_limits<double>::denorm_min()}) {
    std::string out;
    JsonObject(out).Number("x", value).EndLine();
    const std::string digits = out.substr(5, out.size() - 7);
    EXPECT_EQ(digits.find('e'), std::string::npos) << digits;
    double read = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), read);
    EXPECT_EQ(error, std::errc()) << digits;
    EXPECT_EQ(end, digits.data() + digits.size()) << digits;
    EXPECT_EQ(read, value) << digits;
  }
}

}  // namespace
}  // namespace harness::detail
