/*
 * Turns a death request into a flag value and back. Both directions rely on one layout, five
 * fields that a line feed ends and then the file, so a change of order in one function needs the
 * same change in the other.
 */
#include "death_request.h"

#include <charconv>
#include <vector>

namespace harness::detail {

namespace {

// from_chars takes no leading space or plus sign, and the check of `end` refuses trailing text, so
// "17x" fails.
template <typename Number>
bool ReadNumber(std::string_view text, Number& number) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatDeathRequest(const DeathRequest& request) {
  return std::to_string(request.parent) + "\n" +
         std::to_string(request.report_fd) + "\n" + request.routine + "\n" +
         std::to_string(request.line) + "\n" +
         std::to_string(request.occurrence) + "\n" + request.file;
}

std::optional<DeathRequest> ParseDeathRequest(std::string_view text) {
  std::vector<std::string_view> fields;
  for (int i = 0; i < 5; ++i) {
    const std::size_t end = text.find('\n');
    if (end == text.npos) return std::nullopt;
    fields.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  DeathRequest request;
  // The strings copy their parts, so the request stays valid after `text` is gone.
  request.routine = fields[2];
  request.file = text;
  if (!ReadNumber(fields[0], request.parent) ||
      !ReadNumber(fields[1], request.report_fd) ||
      !ReadNumber(fields[3], request.line) ||
      !ReadNumber(fields[4], request.occurrence) || request.report_fd < 0 ||
      request.routine.empty() || request.file.empty()) {
    return std::nullopt;
  }
  return request;
}

}  // namespace harness::detail
