/*
 * Checks how values turn into text and how that text reaches standard output. Most cases build a
 * row holding a value's text in two forms, the plain one from AppendValue and the one for check
 * failures from AppendCheckValue, and compare both with literals. The forms part ways on strings
 * and characters at the top level, which only checks quote, escape and cut. Writes that fail are
 * tried in a forked child, because they alter descriptors and signal state and could end the
 * process; the parent then reads back what the child managed to write to a temporary file.
 */
#include "harness/print.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <forward_list>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Taking a reference keeps arrays as arrays: a literal arrives as char[N] and an int array as a
// range, not as pointers.
template <typename T>
std::string Text(const T& value) {
  std::string out;
  harness::AppendValue(out, value);
  return out;
}

// Both values catch a wrong conversion on the way to text: an int8_t sent to a stream comes out as
// a character, and 4000000000 does not fit a 32-bit int.
enum class Small : std::int8_t { kLow = -3 };
enum Plain : unsigned { kPlainBig = 4000000000u };
enum class Named { kRed };

std::ostream& operator<<(std::ostream& os, Named) { return os << "red"; }

// Unscoped enumerations, which the stream would take as the integer or the
// character they convert to.
enum Byte : unsigned char { kByteBig = 200 };
enum SignedByte : signed char { kSignedByteLow = -5 };
enum CharBacked : char { kCharBackedA = 'A' };
enum class ScopedChar : char { kA = 'A' };
enum Unfixed { kUnfixedSeven = 7 };
enum class Flag : bool { kOn = true };
enum Colour : unsigned char { kBlue };
std::ostream& operator<<(std::ostream& os, Colour) { return os << "blue"; }
// Takes its operand by reference where Colour's operator takes it by value, so both signatures
// must be recognised as the enumeration's own operator.
enum Shade { kDark };
std::ostream& operator<<(std::ostream& os, const Shade&) {
  return os << "dark";
}
// The operator is a friend declared only inside the class. Argument-dependent lookup still finds
// it, since the class is associated with its member enumeration.
struct Holder {
  enum Inner : unsigned char { kInner = 9 };
  friend std::ostream& operator<<(std::ostream& os, Inner) {
    return os << "inner";
  }
};

struct Point {
  int x, y;
  friend std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << "," << p.y << ")";
  }
};

TEST(Print, Integers) {
  EXPECT_EQ(Text(true), "true");
  EXPECT_EQ(Text(false), "false");
  EXPECT_EQ(Text('x'), "x");
  // Only plain char prints as a character. The signed and unsigned char types, and so int8_t and
  // uint8_t, print as numbers: 65 here, not A.
  EXPECT_EQ(Text(static_cast<signed char>(65)), "65");
  EXPECT_EQ(Text(static_cast<signed char>(-128)), "-128");
  EXPECT_EQ(Text(static_cast<unsigned char>(200)), "200");
  EXPECT_EQ(Text(std::int8_t{-7}), "-7");
  EXPECT_EQ(Text(std::uint8_t{255}), "255");
  EXPECT_EQ(Text(short{-32768}), "-32768");
  EXPECT_EQ(Text(0), "0");
  EXPECT_EQ(Text(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(Text(std::numeric_limits<int>::max()), "2147483647");
  EXPECT_EQ(Text(std::numeric_limits<std::int64_t>::min()),
            "-9223372036854775808");
  EXPECT_EQ(Text(std::numeric_limits<std::int64_t>::max()),
            "9223372036854775807");
  EXPECT_EQ(Text(std::numeric_limits<std::uint64_t>::max()),
            "18446744073709551615");
  EXPECT_EQ(Text(std::numeric_limits<unsigned>::max()), "4294967295");
}

TEST(Print, Reals) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Text(2.71), "2.71");
  EXPECT_EQ(Text(3.14), "3.14");
  EXPECT_EQ(Text(0.1), "0.1");
  EXPECT_EQ(Text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(Text(1.0), "1");
  EXPECT_EQ(Text(-2.5), "-2.5");
  EXPECT_EQ(Text(0.0), "0");
  // The sign of a negative zero is kept, so the text reads back to the same bits.
  EXPECT_EQ(Text(-0.0), "-0");
  EXPECT_EQ(Text(123456789.0), "123456789");
  // The digits are 12345678 and the decimal exponent is 3, so the point goes after the first 3 + 1
  // digits.
  EXPECT_EQ(Text(1234.5678), "1234.5678");
  // One digit with exponent 20 is padded with 20 zeros. At exponent 21 the plain layout stops and
  // the scientific text is used as it is.
  EXPECT_EQ(Text(1e20), "100000000000000000000");
  EXPECT_EQ(Text(1.5e20), "150000000000000000000");
  EXPECT_EQ(Text(1e21), "1e+21");
  EXPECT_EQ(Text(-1e21), "-1e+21");
  // Exponent -4 is the smallest laid out plainly: "0.", then 4 - 1 = 3 zeros, then the digits. One
  // step lower, 1e-5 keeps its exponent.
  EXPECT_EQ(Text(1e-4), "0.0001");
  EXPECT_EQ(Text(-1.25e-4), "-0.000125");
  EXPECT_EQ(Text(1e-5), "1e-05");
  EXPECT_EQ(Text(5e-324), "5e-324");
  EXPECT_EQ(Text(1.7976931348623157e308), "1.7976931348623157e+308");
  EXPECT_EQ(Text(std::numeric_limits<double>::quiet_NaN()), "nan");
  // NaN is handled before any sign is looked at, so a negated one prints the same.
  EXPECT_EQ(Text(-std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(Text(kInf), "inf");
  EXPECT_EQ(Text(-kInf), "-inf");
  // A float must be formatted as a float. Widened to double first, 2.71f would need the digits
  // 2.7100000381469727 to read back.
  EXPECT_EQ(Text(2.71f), "2.71");
  EXPECT_EQ(Text(0.1f), "0.1");
  EXPECT_EQ(Text(16777216.0f), "16777216");
  EXPECT_EQ(Text(1e-5f), "1e-05");
  EXPECT_EQ(Text(2.71L), "2.71");
}

// Every double, whatever its size, must read back to itself, and carry an
// exponent exactly when its decimal exponent lies outside [-4, 21).
TEST(Print, RealsReadBackExactly) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 bits(20240601);
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns cover every magnitude; the second half keeps to
    // the plain-notation range and its borders, where the layout is built by
    // hand.
    double value = std::bit_cast<double>(bits());
    if (i % 2 == 1) {
      // The top 53 bits scaled by 2^-53 give a fraction in [0, 1), and the power of ten runs from
      // 10^-7 to 10^23, past both ends of the plain range.
      value = std::ldexp(static_cast<double>(bits() >> 11), -53) *
              std::pow(10.0, static_cast<int>(bits() % 31) - 7);
    }
    // Random bits also form infinities and NaNs, which have no digits to read back.
    if (!std::isfinite(value)) continue;
    const std::string text = Text(value);
    double back = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    // Bits are compared instead of values because 0.0 == -0.0 would hide a lost sign.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back),
              std::bit_cast<std::uint64_t>(value))
        << text;
    const double magnitude = std::fabs(value);
    // Zero lies below 1e-4 but has exponent 0, so it prints plainly and needs its own condition.
    const bool plain = value == 0 || (magnitude >= 1e-4 && magnitude < 1e21);
    ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
  }
}

TEST(Print, Strings) {
  const char* null_text = nullptr;
  char mutable_text[] = "mutable";
  EXPECT_EQ(Text("literal"), "literal");
  EXPECT_EQ(Text(""), "");
  EXPECT_EQ(Text(null_text), "(null)");
  // The cast turns the array into a char pointer, so that the pointer type is tested and not the
  // array.
  EXPECT_EQ(Text(static_cast<char*>(mutable_text)), "mutable");
  EXPECT_EQ(Text(std::string("two words")), "two words");
  EXPECT_EQ(Text(std::string_view("view")), "view");
  // The explicit length of 3 keeps the zero byte inside the string; without it both strings would
  // end after the a.
  EXPECT_EQ(Text(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Print, Pointers) {
  const int* null_int = nullptr;
  // A null pointer prints as an address of zero, unlike a null C string, which prints as (null).
  EXPECT_EQ(Text(null_int), "0x0");
  EXPECT_EQ(Text(nullptr), "0x0");
  EXPECT_EQ(Text(reinterpret_cast<const void*>(std::uintptr_t{0xc000a4})),
            "0xc000a4");
  // Just the address is printed. These pointers are made from integers and must not be
  // dereferenced.
  EXPECT_EQ(Text(reinterpret_cast<double*>(std::uintptr_t{0x10})), "0x10");
}

TEST(Print, UserTypes) {
  EXPECT_EQ(Text(Small::kLow), "-3");
  EXPECT_EQ(Text(kPlainBig), "4000000000");
  EXPECT_EQ(Text(Named::kRed), "red");
  EXPECT_EQ(Text(Point{1, -2}), "(1,-2)");
}

// Without an operator an enumeration prints as a number whatever its underlying type: 65 for one
// backed by char, where a char would print A, and 1 for one backed by bool, where a bool would
// print true.
TEST(Print, EnumerationsPrintTheirValueUnlessTheyHaveAnOperator) {
  EXPECT_EQ(Text(kByteBig), "200");
  EXPECT_EQ(Text(kSignedByteLow), "-5");
  EXPECT_EQ(Text(kCharBackedA), "65");
  EXPECT_EQ(Text(ScopedChar::kA), "65");
  EXPECT_EQ(Text(kUnfixedSeven), "7");
  EXPECT_EQ(Text(Flag::kOn), "1");
  EXPECT_EQ(Text(kBlue), "blue");
  EXPECT_EQ(Text(kDark), "dark");
  EXPECT_EQ(Text(Holder::kInner), "inner");
  EXPECT_EQ(harness::FormatLine("size", kByteBig, kCharBackedA),
            "size 200 65\n");
}

// Nothing is put between two appended values: 42 and 0.5 run together as 420.5. Separators are
// added by FormatLine.
TEST(Print, AppendKeepsWhatIsThere) {
  std::string out = "n=";
  harness::AppendValue(out, 42);
  harness::AppendValue(out, 0.5);
  EXPECT_EQ(out, "n=420.5");
}

TEST(Print, FormatLine) {
  EXPECT_EQ(harness::FormatLine(), "\n");
  EXPECT_EQ(harness::FormatLine(1), "1\n");
  EXPECT_EQ(harness::FormatLine("Ok!"), "Ok!\n");
  EXPECT_EQ(harness::FormatLine("a", 1, 2.5, true), "a 1 2.5 true\n");
  // Empty arguments still count, so two of them leave the one space that separates them.
  EXPECT_EQ(harness::FormatLine("", ""), " \n");
  // The closing line feed is added even when the text already ends in one.
  EXPECT_EQ(harness::FormatLine("ends\n"), "ends\n\n");
  EXPECT_EQ(harness::FormatLine('x', 'y'), "x y\n");
}

template <typename T>
std::string CheckText(const T& value) {
  std::string out;
  harness::detail::AppendCheckValue(out, value);
  return out;
}

// A value's text in Log's form and in the form of check failures.
struct Row {
  std::string log;
  std::string check;
  // The expected texts are views, some of them into temporary strings built in the argument list.
  // Those live until the full ExpectRows call ends, so a row must not be kept beyond it.
  std::string_view want_log;
  std::string_view want_check;
};

// For values whose two forms must be the same text.
template <typename T>
Row Both(const T& value, std::string_view want) {
  return {Text(value), CheckText(value), want, want};
}

// For values whose two forms differ, or whose expected texts are better spelled out one by one.
template <typename T>
Row Each(const T& value, std::string_view want_log,
         std::string_view want_check) {
  return {Text(value), CheckText(value), want_log, want_check};
}

void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(row.log, row.want_log);
    EXPECT_EQ(row.check, row.want_check);
  }
}

// The plain form leaves text untouched, while the check form must make it unambiguous. Only the
// quote that encloses the text is escaped, so '"' stays bare. A complete UTF-8 sequence is kept
// and a lone lead byte becomes \xc3, while an invisible character such as U+200B becomes an
// escape. A null pointer gets no quotes, which tells it from a string reading "(null)". Expected
// texts with a zero byte need an explicit length, as a view made from a literal alone stops there.
TEST(Print, ChecksQuoteStringsAndCharacters) {
  const char* null_text = nullptr;
  ExpectRows({
      Each("", "", R"("")"),
      Each(" ", " ", R"(" ")"),
      Each("a\nb", "a\nb", R"("a\nb")"),
      Each(std::string("say \"hi\"\\"), "say \"hi\"\\", R"("say \"hi\"\\")"),
      Each(std::string("\t\x01\x7f", 3), "\t\x01\x7f", R"("\t\x01\x7f")"),
      Each(std::string("a\0b", 3), std::string_view("a\0b", 3), R"("a\x00b")"),
      Each(std::string_view("caf\xc3\xa9 \xc3"), "caf\xc3\xa9 \xc3",
           R"("café \xc3")"),
      Each("zero\u200bwidth", "zero\u200bwidth", R"("zero\u200bwidth")"),
      Each(null_text, "(null)", "(null)"),
      Each('x', "x", "'x'"),
      Each('\'', "'", R"('\'')"),
      Each('"', "\"", R"('"')"),
      Each('\n', "\n", R"('\n')"),
      Each('\0', std::string_view("\0", 1), R"('\x00')"),
      Each(static_cast<char>(0xc3), "\xc3", R"('\xc3')"),
      Both(static_cast<signed char>(65), "65"),
      Both(std::uint8_t{7}, "7"),
      Both(42, "42"),
      Both(2.5, "2.5"),
      Both(true, "true"),
  });
}

// Has neither a print function nor an operator, so it prints as {?}.
struct Opaque {
  int value;
};

// The harness's own form, which wins over an operator<<.
struct Money {
  long cents;
  friend void HarnessPrint(std::string& out, const Money& m) {
    // Integer division drops the remainder: 1250 cents print as 12 euros.
    harness::AppendValue(out, m.cents / 100);
    out.append(" euros");
  }
  friend std::ostream& operator<<(std::ostream& os, const Money&) {
    // A text unlike the one from HarnessPrint, so that the output shows which of the two was
    // chosen.
    return os << "the operator";
  }
};

enum class Suit { kHearts };
// An ordinary function beside the enumeration works as well as a friend, since argument-dependent
// lookup finds both.
void HarnessPrint(std::string& out, Suit) { out.append("hearts"); }

// A range of its own, with begin and end found by argument-dependent lookup.
struct Digits {
  std::array<int, 3> values;
};
const int* begin(const Digits& d) { return d.values.data(); }
const int* end(const Digits& d) { return d.values.data() + d.values.size(); }

// A range whose operator<< is what it prints.
struct Path {
  // As a range this would print {"usr", "lib"}; the operator's /usr/lib shows that an operator
  // comes before iteration.
  std::vector<std::string> parts;
  auto begin() const { return parts.begin(); }
  auto end() const { return parts.end(); }
  friend std::ostream& operator<<(std::ostream& os, const Path& p) {
    for (const std::string& part : p.parts) os << '/' << part;
    return os;
  }
};

static_assert(!harness::detail::HasTextForm<Opaque>);
// A range has a text form even when its elements have none; each element then prints as {?}.
static_assert(harness::detail::HasTextForm<std::vector<Opaque>>);
static_assert(harness::detail::HasTextForm<Money>);

TEST(Print, UserTypesTheirOwnFormOrTheirOperatorOrNone) {
  std::ostringstream stream;
  // Streaming directly first shows that the operator works, so "12 euros" below is a matter of
  // precedence and not of a missing operator.
  stream << Money{0};
  EXPECT_EQ(stream.str(), "the operator");
  ExpectRows({
      Both(Money{1250}, "12 euros"),
      Both(Suit::kHearts, "hearts"),
      Both(std::vector<Money>{{100}, {200}}, "{1 euros, 2 euros}"),
      Both(Point{1, -2}, "(1,-2)"),
      Both(std::vector<Point>{{1, 2}}, "{(1,2)}"),
      Both(Digits{{1, 2, 3}}, "{1, 2, 3}"),
      Both(Path{{"usr", "lib"}}, "/usr/lib"),
      // A range of paths itself, which prints through its operator<<.
      Both(std::filesystem::path("/tmp/x"), R"("/tmp/x")"),
      Both(Opaque{1}, "{?}"),
      Both(std::vector<Opaque>{{1}, {2}}, "{{?}, {?}}"),
      Both(std::optional<Opaque>{Opaque{1}}, "{?}"),
  });
}

// Strings and characters inside a range are quoted in both forms; otherwise a single element "a,
// b" would look like two. Maps print key: value, while pairs in a vector print in parentheses. The
// unordered map holds just one entry because its iteration order is unspecified.
TEST(Print, Ranges) {
  const int plain[] = {7, 8};
  std::list<double> halves{0.5, 1.5};
  // A forward_list has no size(), so printing it can't depend on one.
  std::forward_list<int> single{4};
  ExpectRows({
      Both(std::vector<int>{1, 2, 3}, "{1, 2, 3}"),
      Both(std::vector<int>{}, "{}"),
      Both(std::vector<std::string>{"a", "b"}, R"({"a", "b"})"),
      Both(std::vector<std::string>{"a, b"}, R"({"a, b"})"),
      Both(std::vector<std::string>{""}, R"({""})"),
      Both(std::vector<std::string_view>{"x\ty"}, R"({"x\ty"})"),
      Both(std::vector<const char*>{"c", nullptr}, R"({"c", (null)})"),
      Both(std::vector<char>{'a', '\n'}, R"({'a', '\n'})"),
      Both(std::vector<unsigned char>{1, 255}, "{1, 255}"),
      Both(std::vector<bool>{true, false}, "{true, false}"),
      Both(std::vector<std::vector<int>>{{1, 2}, {}, {3}}, "{{1, 2}, {}, {3}}"),
      Both(plain, "{7, 8}"),
      Both(std::array<int, 2>{4, 5}, "{4, 5}"),
      Both(halves, "{0.5, 1.5}"),
      Both(single, "{4}"),
      Both(std::set<std::string>{"b", "a"}, R"({"a", "b"})"),
      Both(std::map<std::string, int>{{"a", 1}, {"b", 2}},
           R"({"a": 1, "b": 2})"),
      Both(std::map<int, std::vector<std::string>>{{1, {"x", "y"}}, {2, {}}},
           R"({1: {"x", "y"}, 2: {}})"),
      Both(std::unordered_map<char, bool>{{'k', true}}, "{'k': true}"),
      Both(std::map<int, int>{}, "{}"),
      Both(std::vector<std::pair<int, std::string>>{{1, "one"}},
           R"({(1, "one")})"),
  });
}

// A string held in an optional or a variant is quoted in both forms, though a bare string is
// quoted only in checks. An empty optional prints nullopt and an optional with a value prints just
// that value.
TEST(Print, TuplesOptionalsVariants) {
  std::variant<int, std::string> number = 3;
  std::variant<int, std::string> word = std::string("v");
  // Built in place, so that its throw leaves the variant without a value.
  struct Brittle {
    explicit Brittle(int) { throw 0; }
    // Declared as able to throw, so that building a value aside and moving it in can't be relied
    // on to preserve the old one.
    Brittle(Brittle&&) noexcept(false) {}
  };
  std::variant<int, Brittle> valueless = 1;
  try {
    // The int held so far is destroyed before the constructor throws, which leaves no alternative
    // active.
    valueless.emplace<1>(0);
  } catch (int) {
  }
  ExpectRows({
      Both(std::pair<int, std::string>{1, "one"}, R"((1, "one"))"),
      Both(std::tuple<int, char, std::string>{1, 'c', "s"}, R"((1, 'c', "s"))"),
      Both(std::tuple<>{}, "()"),
      Both(std::tuple<std::vector<int>, std::optional<int>>{{1}, {}},
           "({1}, nullopt)"),
      Both(std::optional<int>{}, "nullopt"),
      Both(std::optional<int>{5}, "5"),
      Both(std::optional<std::string>{"x"}, R"("x")"),
      Both(std::optional<std::vector<int>>{{1, 2}}, "{1, 2}"),
      Both(std::vector<std::optional<int>>{1, std::nullopt}, "{1, nullopt}"),
      Both(number, "3"),
      Both(word, R"("v")"),
      Both(valueless, "(valueless)"),
  });
}

TEST(Print, SmartPointersBytesDurations) {
  using namespace std::chrono_literals;
  // Smart pointers print the address they hold, not the value there, so the expected text comes
  // from the raw pointer.
  const auto owned = std::make_unique<int>(1);
  const auto shared = std::make_shared<int>(2);
  // Owned characters print as an address too. The expected text needs the cast to void pointer,
  // because a char pointer would print as a string.
  const auto text = std::make_unique<char[]>(4);
  ExpectRows({
      Both(std::unique_ptr<int>(), "0x0"),
      Both(std::shared_ptr<int>(), "0x0"),
      Both(owned, Text(owned.get())),
      Both(shared, Text(shared.get())),
      Both(text, Text(static_cast<const void*>(text.get()))),
      Both(std::byte{0x2a}, "0x2a"),
      Both(std::vector<std::byte>{std::byte{0}, std::byte{0xff}},
           "{0x00, 0xff}"),
      Both(250ms, "250ms"),
      Both(std::chrono::duration<double>(1.5), "1.5s"),
      Both(3min, "3min"),
      Both(2h, "2h"),
      Both(10us, "10us"),
      Both(5ns, "5ns"),
      Both(std::chrono::days(1), "1d"),
      Both(std::chrono::duration<int, std::ratio<1, 30>>(3), "3[1/30]s"),
      Both(std::chrono::duration<int, std::ratio<7>>(2), "2[7]s"),
      Both(std::vector<std::chrono::seconds>{1s, 2s}, "{1s, 2s}"),
  });
}

// What the first `n` elements of 0, 1, 2, ... print as, with a trailing
// ", " after each.
std::string Counting(int n) {
  std::string text;
  // The trailing separator is wanted: the note about elements left out follows it directly.
  for (int i = 0; i < n; ++i) text += std::to_string(i) + ", ";
  return text;
}

TEST(Print, LongValuesAreCut) {
  // At most 100 elements are shown, so 10000 - 100 = 9,900 are counted, with a comma between
  // thousands.
  std::vector<int> many(10000);
  std::iota(many.begin(), many.end(), 0);
  // Without a size() the remaining elements must be walked to be counted; for 150 elements the
  // count of 50 is still exact.
  std::forward_list<int> unsized(150);
  std::iota(unsized.begin(), unsized.end(), 0);
  // One element past the limit, for the singular "element" in the note.
  std::vector<int> one_over(101);
  std::iota(one_over.begin(), one_over.end(), 0);
  // Only two of the five strings are shown, far fewer than 100 elements, so the amount of text
  // limits a range as well as the number of elements.
  const std::string wide(3000, 'w');
  const std::vector<std::string> wide_strings(5, wide);
  const std::string long_text(5000, 'a');
  // The text has 4097 bytes, and a cut after 4096 would split the two-byte character at its end.
  // The cut moves back to 4095, which leaves 2 bytes to count.
  const std::string cut_in_sequence = std::string(4095, 'b') + "\xc3\xa9";
  ExpectRows({
      Both(many, "{" + Counting(100) + "... (9,900 more elements)}"),
      Both(unsized, "{" + Counting(100) + "... (50 more elements)}"),
      Both(one_over, "{" + Counting(100) + "... (1 more element)}"),
      Both(std::vector<int>(100, 0), CheckText(std::vector<int>(100, 0))),
      Both(std::vector<std::vector<int>>{many},
           "{{" + Counting(100) + "... (9,900 more elements)}}"),
      Both(wide_strings,
           "{\"" + wide + "\", \"" + wide + "\", ... (3 more elements)}"),
      Each(long_text, long_text,
           "\"" + std::string(4096, 'a') + "\"... (904 more bytes)"),
      Each(cut_in_sequence, cut_in_sequence,
           "\"" + std::string(4095, 'b') + "\"... (2 more bytes)"),
  });
  // The row for 100 zeros compares the two forms with each other, so the absence of a note at
  // exactly the limit is checked here.
  EXPECT_EQ(Text(std::vector<int>(100, 0)).find("more"), std::string::npos);
}

// Where a child process points its standard output before writing.
enum class Target { kClosed, kFullDevice, kReaderGone };

// How the child's SIGPIPE is set up before the write.
enum class PipeSignal { kDefault, kIgnored, kBlockedAndPending };

// A signal stays pending for this thread only while it is blocked, so after a write this shows
// whether a SIGPIPE was left behind.
bool Pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool Blocked() {
  sigset_t mask;
  // With no new set given, the call just reads the current mask and its first argument is ignored.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

using SignalHandler = void (*)(int);

SignalHandler Handler() {
  struct sigaction action;
  // A null new action makes this a query that leaves the disposition as it is.
  sigaction(SIGPIPE, nullptr, &action);
  return action.sa_handler;
}

// The child's side: a write of `lost_size` bytes to `target` fails, then
// standard output is pointed at `kept_fd` and a second write must land there
// alone. Returns what went wrong, or nullptr.
const char* FailThenWrite(Target target, PipeSignal pipe_signal,
                          std::size_t lost_size, int kept_fd) {
  // An ignored SIGPIPE is not left pending; the write just fails with EPIPE.
  if (pipe_signal == PipeSignal::kIgnored) std::signal(SIGPIPE, SIG_IGN);
  if (pipe_signal == PipeSignal::kBlockedAndPending) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    // Blocking must come before raising: under the default disposition an unblocked SIGPIPE would
    // end the child here.
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
  }
  switch (target) {
    case Target::kClosed:
      close(STDOUT_FILENO);
      break;
    case Target::kFullDevice: {
      // Opening /dev/full succeeds, but writes to it fail with ENOSPC.
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0) return "no /dev/full";
      close(full);
      break;
    }
    case Target::kReaderGone: {
      int ends[2];
      if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) return "pipe";
      // Once the read end is closed the pipe has no reader. Left open, it would let a short write
      // succeed into the pipe's buffer.
      close(ends[0]);
      close(ends[1]);
      break;
    }
  }
  // Taken after the setup above, so the comparison is with the state the caller of the write had
  // arranged.
  const bool was_blocked = Blocked();
  const SignalHandler was_handler = Handler();

  harness::WriteStandardOutput(std::string(lost_size, 'L'));

  if (std::ferror(stdout)) return "the error indicator is left set";
  if (Blocked() != was_blocked) return "the signal mask is not restored";
  if (Handler() != was_handler) return "the SIGPIPE disposition changed";
  // Only a SIGPIPE that was pending beforehand may be pending now; one raised by the write must
  // have been removed.
  if (Pending() != (pipe_signal == PipeSignal::kBlockedAndPending)) {
    return pipe_signal == PipeSignal::kBlockedAndPending
               ? "the caller's pending SIGPIPE was consumed"
               : "a SIGPIPE is left pending";
  }
  // Bytes still buffered from the failed write would now reach the file ahead of the kept line,
  // where the parent would see them.
  if (dup2(kept_fd, STDOUT_FILENO) < 0) return "dup2";
  harness::WriteStandardOutput("kept\n");
  return nullptr;
}

// One run of the child. The name appears in the trace of a failure, and lost_size is the number of
// bytes in the write that must fail.
struct WriteCase {
  const char* name;
  Target target;
  PipeSignal pipe_signal;
  std::size_t lost_size;
};

// A failed write leaves the process alive, its signal state as it was and
// nothing behind to surface in a later write.
TEST(PrintWriteStandardOutput, FailedWriteIsDropped) {
  // 100000 bytes are more than the stdio buffer holds, so that write fails
  // partway, some of it from the buffer and some written directly.
  const WriteCase cases[] = {
      {"closed", Target::kClosed, PipeSignal::kDefault, 5},
      {"full device", Target::kFullDevice, PipeSignal::kDefault, 5},
      {"full device, long text", Target::kFullDevice, PipeSignal::kDefault,
       100000},
      {"reader gone", Target::kReaderGone, PipeSignal::kDefault, 5},
      {"reader gone, long text", Target::kReaderGone, PipeSignal::kDefault,
       100000},
      {"reader gone, SIGPIPE ignored", Target::kReaderGone,
       PipeSignal::kIgnored, 5},
      {"reader gone, SIGPIPE blocked and pending", Target::kReaderGone,
       PipeSignal::kBlockedAndPending, 5},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    char path[] = "/tmp/print_test.XXXXXX";
    const int kept_fd = mkstemp(path);
    ASSERT_GE(kept_fd, 0);
    // The file keeps existing through the open descriptor, which the child inherits, and
    // disappears once both processes have let go of it.
    unlink(path);

    // The child inherits stdio buffers; empty them so that it writes only
    // its own text.
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child reports through stderr and its exit status, since test failures recorded in its
      // own copy of memory would not reach the parent.
      const char* problem =
          FailThenWrite(c.target, c.pipe_signal, c.lost_size, kept_fd);
      if (problem != nullptr) std::fprintf(stderr, "child: %s\n", problem);
      // Leaves without running exit handlers or flushing stdio, which would repeat the parent's
      // cleanup in the child.
      _exit(problem == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Death by signal gets its own message, because that is how an unhandled SIGPIPE would show
    // up.
    if (WIFSIGNALED(status)) {
      ADD_FAILURE() << "the child was killed by signal " << WTERMSIG(status);
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's message is above";
    }

    char kept[64] = {};
    // Parent and child share one file offset, which the child's write has moved to the end, so the
    // read names offset 0 explicitly. The buffer is larger than the five bytes expected, so
    // leftover text shows up as well.
    const ssize_t size = pread(kept_fd, kept, sizeof kept, 0);
    close(kept_fd);
    // A failed read returns -1, which must not become a length; it is compared as an empty text.
    EXPECT_EQ(std::string_view(kept, size > 0 ? size : 0),
              std::string_view("kept\n"));
  }
}

}  // namespace
