/*
 * Checks the corpus text in both directions. One table pairs values with their exact lines and is
 * run through rendering and parsing; others hold hand-written forms and faulty texts with the line
 * and message expected for them. A last test damages a valid file at random and checks the rule
 * that parsing gives either an error with no values or values that survive another round trip. The
 * messages are compared whole, so a change of wording in the parser has to be made here as well.
 */
#include "corpus_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace harness::detail {

// Shown as a corpus file line when a check fails.
inline void PrintTo(const FuzzValue& value, std::ostream* out) {
  *out << RenderValue(value);
}

namespace {

// Takes a string_view so that a caller can give the length: a bare literal would be cut at its
// first zero byte, which is why the cases that start with \0 pass 6 or 2.
FuzzValue Text(FuzzKind kind, std::string_view bytes) {
  return {kind, std::string(bytes)};
}

// The one line that value must render to, and that must parse back to an equal value.
struct RenderCase {
  FuzzValue value;
  std::string_view line;
};

// Every kind, its extremes, and each byte a quoted text escapes.
const RenderCase kRenderCases[] = {
    {Text(FuzzKind::kString, "a=1"), R"(string("a=1"))"},
    {Text(FuzzKind::kString, ""), R"(string(""))"},
    {Text(FuzzKind::kString, std::string_view("\0\x01\x1f\x7f\x80\xff", 6)),
     R"(string("\x00\x01\x1f\x7f\x80\xff"))"},
    {Text(FuzzKind::kString, "\"\\\n\r\t'"), R"(string("\"\\\n\r\t'"))"},
    {Text(FuzzKind::kString, "caf\xc3\xa9"), R"(string("caf\xc3\xa9"))"},
    {Text(FuzzKind::kBytes, std::string_view("\0\xff", 2)),
     R"(bytes("\x00\xff"))"},
    {NumberValue(true), "bool(true)"},
    {NumberValue(false), "bool(false)"},
    {NumberValue('x'), "char('x')"},
    {NumberValue('\''), R"(char('\''))"},
    {NumberValue('"'), R"(char('"'))"},
    {NumberValue('\0'), R"(char('\x00'))"},
    {NumberValue(std::numeric_limits<std::int8_t>::min()), "int8(-128)"},
    {NumberValue(std::int16_t{-300}), "int16(-300)"},
    {NumberValue(3), "int32(3)"},
    {NumberValue(std::numeric_limits<std::int64_t>::min()),
     "int64(-9223372036854775808)"},
    {NumberValue(std::uint8_t{255}), "uint8(255)"},
    {NumberValue(std::uint16_t{65535}), "uint16(65535)"},
    {NumberValue(std::uint32_t{4000000000}), "uint32(4000000000)"},
    {NumberValue(std::numeric_limits<std::uint64_t>::max()),
     "uint64(18446744073709551615)"},
    {NumberValue(0.5f), "float(0.5)"},
    {NumberValue(0.1), "double(0.1)"},
    {NumberValue(-1e300), "double(-1e+300)"},
    {NumberValue(std::numeric_limits<double>::denorm_min()), "double(5e-324)"},
    {NumberValue(-std::numeric_limits<float>::infinity()), "float(-inf)"},
    {NumberValue(-0.0), "double(-0)"},
};

TEST(CorpusText, RendersEachKindAndReadsItBack) {
  for (const RenderCase& c : kRenderCases) {
    EXPECT_EQ(RenderValue(c.value), c.line);
    // Makes a span over the single value, so every case is also tested as a whole file of one
    // argument.
    const std::string file = RenderCorpus({&c.value, 1});
    EXPECT_EQ(file,
              std::string(kCorpusHeader) + "\n" + std::string(c.line) + "\n");
    const CorpusParse parsed = ParseCorpus(file);
    // This and the size check are ASSERTs because indexing values[0] below needs an element to be
    // there.
    ASSERT_EQ(parsed.error, "") << c.line;
    ASSERT_EQ(parsed.values.size(), 1u) << c.line;
    EXPECT_EQ(parsed.values[0], c.value) << c.line;
  }
}

// The line feed inside the first string must come out as an escape, or it would split the argument
// over two lines. The empty byte string at the end shows that a value without bytes still gets a
// line of its own.
TEST(CorpusText, ReadsSeveralArgumentsInOrder) {
  const FuzzValues values = {Text(FuzzKind::kString, "x\ny"), NumberValue(7),
                             NumberValue(true), Text(FuzzKind::kBytes, "")};
  const std::string file = RenderCorpus(values);
  EXPECT_EQ(file,
            "orvane fuzz v1\nstring(\"x\\ny\")\nint32(7)\nbool(true)\n"
            "bytes(\"\")\n");
  EXPECT_EQ(ParseCorpus(file).values, values);
}

// Each text here parses but differs from what RenderCorpus would write for the same value, so
// these cases cannot come from the round trip above. For example, '\x41' would be written back as
// 'A' and infinity as inf.
TEST(CorpusText, ReadsWhatAPersonMayWrite) {
  struct Case {
    std::string_view text;
    FuzzValue want;
  };
  const Case cases[] = {
      // No line feed after the last line.
      {"orvane fuzz v1\nint32(3)", NumberValue(3)},
      // Hex digits of either case; every escaped quote.
      {"orvane fuzz v1\nstring(\"\\xAb\\xcD\\'\\\"\")\n",
       Text(FuzzKind::kString, "\xab\xcd'\"")},
      // Bytes beyond ASCII as they are, and a single quote unescaped.
      {"orvane fuzz v1\nstring(\"na\xc3\xafve's\")\n",
       Text(FuzzKind::kString, "na\xc3\xafve's")},
      {"orvane fuzz v1\nchar('\\x41')\n", NumberValue('A')},
      {"orvane fuzz v1\nint8(-0)\n", NumberValue(std::int8_t{0})},
      {"orvane fuzz v1\ndouble(1E3)\n", NumberValue(1000.0)},
      {"orvane fuzz v1\nfloat(infinity)\n",
       NumberValue(std::numeric_limits<float>::infinity())},
  };
  for (const Case& c : cases) {
    const CorpusParse parsed = ParseCorpus(c.text);
    ASSERT_EQ(parsed.error, "") << c.text;
    ASSERT_EQ(parsed.values.size(), 1u) << c.text;
    EXPECT_EQ(parsed.values[0], c.want) << c.text;
  }
}

// A NaN is unequal to itself as a number, so the test copies the bytes into a double and asks
// isnan, then compares the rendered text, which also shows whether the sign was kept.
TEST(CorpusText, ReadsNanAsNan) {
  for (std::string_view text :
       {"orvane fuzz v1\ndouble(nan)\n", "orvane fuzz v1\ndouble(-nan)\n"}) {
    const CorpusParse parsed = ParseCorpus(text);
    ASSERT_EQ(parsed.error, "") << text;
    double value = 0;
    std::memcpy(&value, parsed.values.at(0).bytes.data(), sizeof value);
    EXPECT_TRUE(std::isnan(value)) << text;
    // The header has 14 characters and its line feed makes 15, so the argument starts at 15;
    // taking 16 from the size also leaves out the last line feed.
    EXPECT_EQ(RenderValue(parsed.values[0]), text.substr(15, text.size() - 16));
  }
}

// A text that must be refused, with the line number and the whole message ParseCorpus must give.
struct BadCase {
  std::string_view text;
  int line;
  std::string_view error;
};

// The cases follow the parser's steps: header, missing arguments, shape of the line, kind, quoted
// text, numbers. Lines end at a line feed alone, so a carriage return stays in the header and
// makes it wrong. Several numbers lie just past a limit, such as 128 for int8 and
// 18446744073709551616, one more than the largest uint64. The list of kinds is spelled out, so a
// new kind changes that case.
const BadCase kBadCases[] = {
    {"", 1, "the file is empty; its first line is \"orvane fuzz v1\""},
    {"orvane fuzz v2\nint32(1)\n", 1,
     "the first line is \"orvane fuzz v1\", not \"orvane fuzz v2\""},
    {"int32(1)\n", 1, "the first line is \"orvane fuzz v1\", not \"int32(1)\""},
    {"orvane fuzz v1\r\nint32(1)\n", 1,
     "the first line is \"orvane fuzz v1\", not \"orvane fuzz v1\\r\""},
    {"orvane fuzz v1\n", 2, "the file holds no argument after its first line"},
    {"orvane fuzz v1\nint32(1)\n\n", 3,
     "expected kind(value), as int32(3), not \"\""},
    {"orvane fuzz v1\nint32(1) \n", 2,
     "expected kind(value), as int32(3), not \"int32(1) \""},
    {"orvane fuzz v1\nint32 1\n", 2,
     "expected kind(value), as int32(3), not \"int32 1\""},
    {"orvane fuzz v1\nint(1)\n", 2,
     "unknown kind \"int\"; the kinds are string, bytes, bool, char, int8, "
     "int16, int32, int64, uint8, uint16, uint32, uint64, float, double"},
    {"orvane fuzz v1\nstring(a)\n", 2,
     "string: a byte string is written in double quotes"},
    {"orvane fuzz v1\nstring(\")\n", 2,
     "string: a byte string is written in double quotes"},
    {"orvane fuzz v1\nstring(\"a\"b\")\n", 2,
     "string: a \" inside the quotes must be escaped"},
    {"orvane fuzz v1\nstring(\"\\q\")\n", 2,
     "string: unknown escape \"\\\\q\"; the escapes are \\\\ \\\" \\' \\n \\r "
     "\\t \\xNN"},
    {"orvane fuzz v1\nbytes(\"\\x0\")\n", 2,
     "bytes: \\x is followed by two hex digits"},
    {"orvane fuzz v1\nbytes(\"\\xg0\")\n", 2,
     "bytes: \\x is followed by two hex digits"},
    {"orvane fuzz v1\nbytes(\"a\\\")\n", 2,
     "bytes: a backslash ends the quoted text"},
    {"orvane fuzz v1\nstring(\"a\tb\")\n", 2,
     "string: the control byte \"\\t\" must be escaped"},
    {"orvane fuzz v1\nchar('ab')\n", 2, "char: a char holds one byte"},
    {"orvane fuzz v1\nchar('')\n", 2, "char: a char holds one byte"},
    {"orvane fuzz v1\nchar(\"a\")\n", 2,
     "char: a char is written in single quotes"},
    {"orvane fuzz v1\nint8(128)\n", 2, "\"128\" is not an int8"},
    {"orvane fuzz v1\nuint8(-1)\n", 2, "\"-1\" is not a uint8"},
    {"orvane fuzz v1\nint32(+1)\n", 2, "\"+1\" is not an int32"},
    {"orvane fuzz v1\nint32(0x10)\n", 2, "\"0x10\" is not an int32"},
    {"orvane fuzz v1\nint64()\n", 2, "\"\" is not an int64"},
    {"orvane fuzz v1\nuint64(18446744073709551616)\n", 2,
     "\"18446744073709551616\" is not a uint64"},
    {"orvane fuzz v1\nbool(1)\n", 2, "\"1\" is not a bool (true or false)"},
    {"orvane fuzz v1\ndouble(1.5x)\n", 2, "\"1.5x\" is not a double"},
    {"orvane fuzz v1\nfloat(1e99)\n", 2, "\"1e99\" is not a float"},
    // The first bad line is the one named; later lines are not read.
    {"orvane fuzz v1\nint32(1)\nbool(yes)\nint(2)\n", 3,
     "\"yes\" is not a bool (true or false)"},
};

TEST(CorpusText, NamesTheLineAtFault) {
  for (const BadCase& c : kBadCases) {
    const CorpusParse parsed = ParseCorpus(c.text);
    EXPECT_EQ(parsed.error, c.error) << c.text;
    EXPECT_EQ(parsed.line, c.line) << c.text;
    // Matters most for the last case, where int32(1) was already parsed before the bad line and
    // must not be left in the result.
    EXPECT_TRUE(parsed.values.empty()) << c.text;
  }
}

// Damaged copies of a valid file parse to an error or to values that render
// to a file reading back the same, whatever the damage.
TEST(CorpusText, AnyDamageIsAnErrorOrAFileThatReadsBack) {
  // Mixes quoted text with an escape, numbers of two kinds, a char and a bool, so that edits can
  // hit different branches of the parser.
  const std::string valid = RenderCorpus(
      FuzzValues{Text(FuzzKind::kString, "a\x01"), NumberValue(-5),
                 NumberValue(0.25), NumberValue('q'), NumberValue(false)});
  // The fixed seed gives the same sequence in every run, so a failure can be repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 20000; ++round) {
    std::string text = valid;
    // One to four edits, as the remainder is 0 to 3.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // May equal the size, which lets an insertion append to the text. Erasing and overwriting
      // have no byte there and leave the text as it is.
      const std::size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          if (at < text.size()) text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, static_cast<char>(random() % 256));
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(random() % 256);
      }
    }
    const CorpusParse parsed = ParseCorpus(text);
    // Damage does not have to be an error: turning -5 into -6 leaves a valid file, which goes on
    // to the round trip below.
    if (!parsed.error.empty()) {
      EXPECT_GE(parsed.line, 1) << text;
      EXPECT_TRUE(parsed.values.empty()) << text;
      continue;
    }
    ASSERT_FALSE(parsed.values.empty()) << text;
    // The damaged text itself need not match its rendering, since it may use another spelling of
    // the same value. So the values are compared after a second parse, not the texts.
    const CorpusParse again = ParseCorpus(RenderCorpus(parsed.values));
    ASSERT_EQ(again.error, "") << text;
    for (std::size_t i = 0; i < parsed.values.size(); ++i) {
      // A NaN reads back as a NaN of its sign, not bit for bit.
      if (RenderValue(parsed.values[i]).find("nan") != std::string::npos) {
        continue;
      }
      EXPECT_EQ(again.values[i], parsed.values[i]) << text;
    }
  }
}

}  // namespace
}  // namespace harness::detail
