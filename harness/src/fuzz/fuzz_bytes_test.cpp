#include "fuzz_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_text.h"

namespace harness::detail {

// Shown as a corpus file line when a check fails.
inline void PrintTo(const FuzzValue& value, std::ostream* out) {
  *out << RenderValue(value);
}

namespace {

using namespace std::string_view_literals;

FuzzValue Text(FuzzKind kind, std::string_view bytes) {
  return {kind, std::string(bytes)};
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct EncodeCase {
  FuzzValues values;
  std::string_view bytes;
};

// The layout, byte for byte: numbers little-endian, a length before every
// byte string but the last.
const EncodeCase kEncodeCases[] = {
    {{Text(FuzzKind::kString, "abc")}, "abc"},
    {{Text(FuzzKind::kBytes, "")}, ""},
    {{NumberValue(std::int32_t{0x01020304})}, "\x04\x03\x02\x01"},
    {{NumberValue(std::int16_t{-2})}, "\xfe\xff"},
    {{NumberValue(std::uint64_t{0x0102030405060708})},
     "\x08\x07\x06\x05\x04\x03\x02\x01"},
    {{NumberValue(true), NumberValue(false), NumberValue('z')},
     std::string_view("\x01\x00z", 3)},
    {{NumberValue(1.0f)}, std::string_view("\x00\x00\x80\x3f", 4)},
    {{NumberValue(-2.0)},
     std::string_view("\x00\x00\x00\x00\x00\x00\x00\xc0", 8)},
    {{Text(FuzzKind::kString, "ab"), NumberValue(std::uint8_t{9})},
     std::string_view("\x02\x00\x00\x00"
                      "ab\x09",
                      7)},
    {{Text(FuzzKind::kString, "ab"), Text(FuzzKind::kBytes, "cde")},
     std::string_view("\x02\x00\x00\x00"
                      "abcde",
                      9)},
    {{NumberValue(std::int8_t{-1}), Text(FuzzKind::kString, ""),
      Text(FuzzKind::kString, "x")},
     std::string_view("\xff\x00\x00\x00\x00x", 6)},
};

TEST(FuzzBytes, LaysOutEachKind) {
  for (const EncodeCase& c : kEncodeCases) {
    EXPECT_EQ(EncodeFuzzBytes(c.values), c.bytes);
    const std::vector<FuzzKind> kinds = KindsOf(c.values);
    EXPECT_EQ(DecodeFuzzBytes(kinds, Bytes(c.bytes)), c.values)
        << DescribeKinds(kinds);
  }
}

TEST(FuzzBytes, RejectsOnlyWhatIsTooShort) {
  struct Case {
    std::vector<FuzzKind> kinds;
    std::size_t minimum;
  };
  const Case cases[] = {
      {{FuzzKind::kString}, 0},
      {{FuzzKind::kInt32}, 4},
      {{FuzzKind::kBool, FuzzKind::kDouble}, 9},
      {{FuzzKind::kString, FuzzKind::kInt32}, 8},
      {{FuzzKind::kBytes, FuzzKind::kString, FuzzKind::kString}, 8},
      {{FuzzKind::kInt64, FuzzKind::kBytes}, 8},
  };
  const std::string zeros(16, '\0');
  for (const Case& c : cases) {
    EXPECT_EQ(MinimumFuzzBytes(c.kinds), c.minimum) << DescribeKinds(c.kinds);
    for (std::size_t size = 0; size <= zeros.size(); ++size) {
      const auto decoded = DecodeFuzzBytes(
          c.kinds, Bytes(std::string_view(zeros).substr(0, size)));
      EXPECT_EQ(decoded.has_value(), size >= c.minimum)
          << DescribeKinds(c.kinds) << " " << size;
    }
  }
}

TEST(FuzzBytes, DecodesEveryInputLongEnough) {
  struct Case {
    std::vector<FuzzKind> kinds;
    std::string_view bytes;
    FuzzValues want;
  };
  const Case cases[] = {
      // A length beyond the input is cut to what leaves room for the rest.
      {{FuzzKind::kString, FuzzKind::kUint8},
       "\xff\xff\xff\xff"
       "abc"sv,
       {Text(FuzzKind::kString, "ab"), NumberValue(std::uint8_t{'c'})}},
      {{FuzzKind::kString, FuzzKind::kString},
       "\x09\x00\x00\x00"
       "ab"sv,
       {Text(FuzzKind::kString, "ab"), Text(FuzzKind::kString, "")}},
      // Any byte is a bool: its lowest bit.
      {{FuzzKind::kBool, FuzzKind::kBool},
       "\xfe\x03"sv,
       {NumberValue(false), NumberValue(true)}},
      // Bytes after the last number are not read.
      {{FuzzKind::kInt16}, "\x01\x00zzz"sv, {NumberValue(std::int16_t{1})}},
      {{FuzzKind::kString, FuzzKind::kInt8},
       "\x01\x00\x00\x00"
       "ab"
       "cd"sv,
       {Text(FuzzKind::kString, "a"), NumberValue(std::int8_t{'b'})}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeFuzzBytes(c.kinds, Bytes(c.bytes)), c.want)
        << DescribeKinds(c.kinds);
  }
}

// Random kinds and random inputs: whatever decodes encodes to bytes that
// decode to the same arguments.
TEST(FuzzBytes, DecodedArgumentsEncodeBackToThemselves) {
  std::mt19937 random(7);
  for (int round = 0; round < 5000; ++round) {
    std::vector<FuzzKind> kinds(1 + random() % 4);
    for (FuzzKind& kind : kinds) {
      kind = static_cast<FuzzKind>(random() %
                                   (static_cast<int>(FuzzKind::kDouble) + 1));
    }
    std::string input(random() % 40, '\0');
    for (char& c : input) c = static_cast<char>(random() % 256);
    if (random() % 2 == 0 && input.size() >= 4) input[random() % 4] = '\0';
    const auto decoded = DecodeFuzzBytes(kinds, Bytes(input));
    ASSERT_EQ(decoded.has_value(), input.size() >= MinimumFuzzBytes(kinds));
    if (!decoded) continue;
    ASSERT_EQ(KindsOf(*decoded), kinds);
    const std::string encoded = EncodeFuzzBytes(*decoded);
    EXPECT_LE(encoded.size(), input.size());
    EXPECT_EQ(DecodeFuzzBytes(kinds, Bytes(encoded)), decoded)
        << DescribeKinds(kinds);
  }
}

}  // namespace
}  // namespace harness::detail
