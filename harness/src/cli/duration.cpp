// Durations as text, both ways.
//
// Parsing works on the magnitude in an unsigned 64-bit count of nanoseconds,
// so that the most negative duration, whose magnitude is one more than the
// largest positive one, needs no special path; the sign is applied at the end.
// Each number of a duration is its integer part times its unit plus its
// fraction times its unit, and the fraction's share is computed exactly from
// its digits, so "1.000000001s" and "0.0000000000002777777777777778h" are both
// read to the nanosecond (truncated towards zero).
//
// Formatting writes hours and minutes as whole numbers followed by the seconds
// with as few decimals as the value needs, and below one second picks the
// largest of ms, µs and ns that keeps the integer part non-zero. Every value is
// written exactly, so parsing the text gives back the same duration.
#include "duration.h"

#include <array>
#include <cstdint>
#include <limits>

namespace harness::detail {
namespace {

struct Unit {
  std::string_view name;
  std::uint64_t nanoseconds;
};

// "ms" comes before "m" so that the longer unit wins.
constexpr std::array<Unit, 8> kUnits{{
    {"ns", 1},
    {"us", 1'000},
    {"\u00b5s", 1'000},  // micro sign
    {"\u03bcs", 1'000},  // Greek small letter mu
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
}};

// The magnitude of the most negative int64; positive values stay one below.
constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TakeDigits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  std::string_view digits = text.substr(0, n);
  text.remove_prefix(n);
  return digits;
}

// floor(unit * 0.DIGITS), by long multiplication from the last digit: each
// step keeps only the carry into the next digit up, which is exact because
// floor((a + x) / 10) == floor((a + floor(x)) / 10) for an integer a.
std::uint64_t FractionShare(std::string_view digits, std::uint64_t unit) {
  std::uint64_t carry = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    carry = (static_cast<std::uint64_t>(*it - '0') * unit + carry) / 10;
  }
  return carry;
}

// Appends `value` / `scale` as a decimal with no trailing zeros in the
// fraction; `scale` is a power of ten.
void AppendDecimal(std::string& out, std::uint64_t value, std::uint64_t scale) {
  out += std::to_string(value / scale);
  std::uint64_t fraction = value % scale;
  if (fraction == 0) return;
  out += '.';
  for (std::uint64_t digit = scale / 10; fraction != 0; digit /= 10) {
    out += static_cast<char>('0' + fraction / digit);
    fraction %= digit;
  }
}

}  // namespace

std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text == "0") return std::chrono::nanoseconds{0};
  if (text.empty()) return std::nullopt;

  std::uint64_t total = 0;
  while (!text.empty()) {
    std::string_view whole = TakeDigits(text);
    std::string_view fraction;
    if (!text.empty() && text[0] == '.') {
      text.remove_prefix(1);
      fraction = TakeDigits(text);
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;

    const Unit* unit = nullptr;
    for (const Unit& candidate : kUnits) {
      if (text.starts_with(candidate.name)) {
        unit = &candidate;
        break;
      }
    }
    if (unit == nullptr) return std::nullopt;
    text.remove_prefix(unit->name.size());

    std::uint64_t count = 0;
    for (char c : whole) {
      if (count > kMaxMagnitude / 10) return std::nullopt;
      count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (count > kMaxMagnitude / unit->nanoseconds) return std::nullopt;
    std::uint64_t part =
        count * unit->nanoseconds + FractionShare(fraction, unit->nanoseconds);
    if (part > kMaxMagnitude - total) return std::nullopt;
    total += part;
  }

  if (negative) {
    // Two's complement: the magnitude 2^63 wraps to the most negative value.
    return std::chrono::nanoseconds{static_cast<std::int64_t>(~total + 1)};
  }
  if (total == kMaxMagnitude) return std::nullopt;
  return std::chrono::nanoseconds{static_cast<std::int64_t>(total)};
}

std::string FormatDuration(std::chrono::nanoseconds d) {
  std::int64_t count = d.count();
  if (count == 0) return "0s";
  std::string out;
  std::uint64_t magnitude = static_cast<std::uint64_t>(count);
  if (count < 0) {
    out += '-';
    magnitude = ~magnitude + 1;
  }

  constexpr std::uint64_t kMicrosecond = 1'000;
  constexpr std::uint64_t kMillisecond = 1'000'000;
  constexpr std::uint64_t kSecond = 1'000'000'000;
  constexpr std::uint64_t kMinute = 60 * kSecond;
  constexpr std::uint64_t kHour = 60 * kMinute;
  if (magnitude < kMicrosecond) {
    out += std::to_string(magnitude);
    out += "ns";
  } else if (magnitude < kMillisecond) {
    AppendDecimal(out, magnitude, kMicrosecond);
    out += "\u00b5s";
  } else if (magnitude < kSecond) {
    AppendDecimal(out, magnitude, kMillisecond);
    out += "ms";
  } else {
    if (magnitude >= kHour) {
      out += std::to_string(magnitude / kHour);
      out += 'h';
    }
    if (magnitude >= kMinute) {
      out += std::to_string(magnitude % kHour / kMinute);
      out += 'm';
    }
    AppendDecimal(out, magnitude % kMinute, kSecond);
    out += 's';
  }
  return out;
}

}  // namespace harness::detail
