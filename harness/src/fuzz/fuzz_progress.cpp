/*
 * Reads the fuzzing engine's status lines and writes the progress line. Parsing is strict at the
 * front of a line, where a '#', digits and a tab must stand, and loose after it, where two labels
 * are searched for and the rest is ignored. Neither function keeps state between calls.
 */
#include "fuzz_progress.h"

#include <charconv>

namespace harness::detail {

namespace {

// The decimal number after `label` and its spaces in `line`, when there is
// one.
std::optional<std::uint64_t> NumberAfter(std::string_view line,
                                         std::string_view label) {
  const std::size_t at = line.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  // std::from_chars does not skip leading spaces, so the padding is stepped over here.
  std::size_t start = at + label.size();
  while (start < line.size() && line[start] == ' ') ++start;
  std::uint64_t value = 0;
  const char* first = line.data() + start;
  const char* last = line.data() + line.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // A number too big for 64 bits reports an error and counts as none. Text after the digits is
  // allowed: "12/204b" gives 12.
  if (error != std::errc() || end == first) return std::nullopt;
  return value;
}

}  // namespace

std::optional<EngineStatus> ParseEngineStatus(std::string_view line) {
  // "#<runs>" then a tab and the event's word.
  if (!line.starts_with('#')) return std::nullopt;
  const std::size_t tab = line.find('\t');
  // In "#\tNEW" the tab is at 1; the digit loop below would let that empty run through.
  if (tab == std::string_view::npos || tab == 1) return std::nullopt;
  for (char c : line.substr(1, tab - 1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const std::string_view rest = line.substr(tab + 1);
  const std::optional<std::uint64_t> coverage = NumberAfter(rest, " cov:");
  const std::optional<std::uint64_t> corpus = NumberAfter(rest, " corp:");
  if (!coverage || !corpus) return std::nullopt;
  return EngineStatus{.coverage = *coverage, .corpus = *corpus};
}

std::string FormatProgress(std::chrono::nanoseconds elapsed,
                           std::uint64_t inputs, const EngineStatus& status) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  // The rate needs the fraction that `seconds` drops: 3000 inputs in 1500ms are 2000/s, not
  // 3000/s, and 250ms would otherwise divide by zero.
  const double exact = std::chrono::duration<double>(elapsed).count();
  const auto rate = static_cast<std::uint64_t>(
      exact > 0 ? static_cast<double>(inputs) / exact : 0.0);
  return "fuzz: elapsed: " + std::to_string(seconds) +
         "s, inputs: " + std::to_string(inputs) + " (" + std::to_string(rate) +
         "/s), corpus: " + std::to_string(status.corpus) +
         ", coverage: " + std::to_string(status.coverage) + "\n";
}

}  // namespace harness::detail
