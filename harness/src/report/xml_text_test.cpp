/*
 * Checks the XML escaping and the number, seconds and fixed-buffer helpers by comparing whole
 * output strings. Most tests append to a std::string, which takes whatever it is given. The fixed
 * buffer is also used, once with ample room and once too small, because there a piece can be
 * dropped. One test calls NextXmlPiece directly, since joined output would not show where the
 * pieces were divided.
 */
#include "xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace harness::detail {
namespace {

std::string Xml(std::string_view text, XmlContext context) {
  std::string out;
  AppendXml(out, text, context);
  return out;
}

TEST(AppendXmlTest, EscapesWhatMarkupNeedsAndReplacesWhatXmlCannotHold) {
  struct Case {
    std::string_view in;
    std::string_view text;       // as character data
    std::string_view attribute;  // as an attribute value
  };
  // The two expected columns differ only for the double quote, tab and line feed; a carriage
  // return is escaped in both. The input holding a NUL gives its length, 5, because a view built
  // from the bare literal would end at the NUL.
  const Case kCases[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a & b < c > d", "a &amp; b &lt; c &gt; d", "a &amp; b &lt; c &gt; d"},
      {"]]>", "]]&gt;", "]]&gt;"},
      {R"("quoted" 'single')", R"("quoted" 'single')",
       R"(&quot;quoted&quot; 'single')"},
      {"tab\tline\ncr\r", "tab\tline\ncr&#13;", "tab&#9;line&#10;cr&#13;"},
      // Controls XML 1.0 cannot hold, even as references.
      {"a\x01z", "a\xEF\xBF\xBDz", "a\xEF\xBF\xBDz"},
      {std::string_view("nul\0!", 5), "nul\xEF\xBF\xBD!", "nul\xEF\xBF\xBD!"},
      {"\x1b[31m", "\xEF\xBF\xBD[31m", "\xEF\xBF\xBD[31m"},
      // Well-formed UTF-8 is kept, up to four bytes.
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // Noncharacters XML excludes.
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Each byte of an ill-formed sequence becomes one replacement.
      {"\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"a\xC3", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Xml(c.in, XmlContext::kText), c.text) << c.in;
    EXPECT_EQ(Xml(c.in, XmlContext::kAttribute), c.attribute) << c.in;
  }
}

TEST(AppendXmlTest, LongRunsComeInPiecesOfWholeSequences) {
  const std::string text(1000, 'x');
  EXPECT_EQ(Xml(text, XmlContext::kText), text);
  // 500 two-byte characters make 1000 bytes, well over kMaxXmlRun, so the text must take several
  // pieces.
  const std::string accents = [] {
    std::string s;
    for (int i = 0; i < 500; ++i) s += "\xC3\xA9";
    return s;
  }();
  std::string_view rest = accents;
  while (!rest.empty()) {
    const XmlPiece piece = NextXmlPiece(rest, XmlContext::kText);
    EXPECT_LE(piece.consumed, kMaxXmlRun);
    // Every sequence here is two bytes long, so an odd count would mean that a piece ended inside
    // one.
    EXPECT_EQ(piece.consumed % 2, 0u) << "a sequence was cut";
    rest.remove_prefix(piece.consumed);
  }
}

TEST(AppendDecimalTest, WritesEveryDigit) {
  // The largest value has 20 digits, exactly filling AppendDecimal's buffer; 0 must still give one
  // digit.
  for (const auto& [value, want] :
       {std::pair<std::uint64_t, std::string_view>{0, "0"},
        {7, "7"},
        {1200, "1200"},
        {18446744073709551615u, "18446744073709551615"}}) {
    std::string out;
    AppendDecimal(out, value);
    EXPECT_EQ(out, want);
    // And into fixed storage after other text, as the last words write it.
    char storage[64];
    FixedText fixed(storage, sizeof storage);
    fixed.append("n=");
    AppendDecimal(fixed, value);
    fixed.append("\"");
    EXPECT_EQ(fixed.view(), "n=" + std::string(want) + "\"");
  }
}

TEST(AppendSecondsTest, MillisecondsTruncated) {
  using std::chrono::nanoseconds;
  // 999'999 ns is one short of a millisecond and gives 0, so nothing rounds up; 61'500 ms splits
  // into 61 and 500.
  for (const auto& [elapsed, want] :
       {std::pair<nanoseconds, std::string_view>{nanoseconds{0}, "0.000"},
        {nanoseconds{999'999}, "0.000"},
        {nanoseconds{12'345'678}, "0.012"},
        {nanoseconds{61'500'000'000}, "61.500"},
        {nanoseconds{-5}, "0.000"}}) {
    std::string out;
    AppendSeconds(out, elapsed);
    EXPECT_EQ(out, want);
  }
}

TEST(FixedTextTest, DropsWhatDoesNotFitAndSaysSo) {
  char storage[8];
  FixedText text(storage, sizeof storage);
  // The pieces take 1 + 4 + 1 = 6 of the 8 bytes.
  AppendXml(text, "a<b", XmlContext::kText);
  EXPECT_EQ(text.view(), "a&lt;b");
  EXPECT_FALSE(text.full());
  // "&amp;" needs 5 bytes and 2 are left.
  AppendXml(text, "&", XmlContext::kText);
  EXPECT_EQ(text.view(), "a&lt;b") << "an entity is never cut";
  EXPECT_TRUE(text.full());
  // One byte would still fit, so this shows that the earlier drop alone keeps it out.
  text.append("c");
  EXPECT_EQ(text.view(), "a&lt;b") << "nothing after a dropped piece";
}

}  // namespace
}  // namespace harness::detail
