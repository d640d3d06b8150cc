/*
 * Converts between byte counts and text with a binary unit suffix; both directions walk one table
 * of suffixes and shifts, so formatted text parses back to the same count.
 */
#include "byte_size.h"

#include <charconv>
#include <limits>

namespace harness::detail {

namespace {

struct Unit {
  char suffix;
  int shift;
};

// Largest first, because FormatByteSize takes the first unit that divides the amount: 2^30 gives
// 1G, not 1024M.
constexpr Unit kUnits[] = {{'G', 30}, {'M', 20}, {'K', 10}};

}  // namespace

std::optional<std::uint64_t> ParseByteSize(std::string_view text) {
  int shift = 0;
  for (const Unit& unit : kUnits) {
    if (text.ends_with(unit.suffix)) {
      shift = unit.shift;
      text.remove_suffix(1);
      break;
    }
  }
  std::uint64_t count = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  // Checked before the shift, which would silently drop high bits; for K the largest count is 2^54
  // - 1.
  if (count > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
    return std::nullopt;
  }
  return count << shift;
}

std::string FormatByteSize(std::uint64_t bytes) {
  for (const Unit& unit : kUnits) {
    const std::uint64_t size = std::uint64_t{1} << unit.shift;
    if (bytes != 0 && bytes % size == 0) {
      return std::to_string(bytes / size) + unit.suffix;
    }
  }
  return std::to_string(bytes);
}

}  // namespace harness::detail
