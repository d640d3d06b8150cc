/*
 * Takes an unsigned decimal number off the front of a view: " 42 x" gives 42 and leaves " x".
 */
#include "take_number.h"

#include <charconv>
#include <system_error>

namespace harness::detail {

std::optional<std::uint64_t> TakeNumber(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // On failure, overflow included, only the leading spaces are gone.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace harness::detail
