/*
 * Cuts a kept log into entries by moving views over the caller's text, copying nothing.
 */
#include "kept_log.h"

namespace harness::detail {

namespace {

// The margin of an entry's further lines.
constexpr std::string_view kFurtherLine = "        ";

}  // namespace

std::string_view TakeKeptEntry(std::string_view& log) {
  std::size_t entry_end = 0;
  // The first line is taken whatever its margin, so each call on a log with text left shortens it
  // and a caller's loop ends.
  do {
    const std::size_t line_feed = log.find('\n', entry_end);
    entry_end =
        line_feed == std::string_view::npos ? log.size() : line_feed + 1;
  } while (entry_end < log.size() &&
           log.substr(entry_end).starts_with(kFurtherLine));
  std::string_view entry = log.substr(0, entry_end);
  log.remove_prefix(entry_end);
  while (entry.starts_with(' ')) entry.remove_prefix(1);
  if (entry.ends_with('\n')) entry.remove_suffix(1);
  return entry;
}

}  // namespace harness::detail
