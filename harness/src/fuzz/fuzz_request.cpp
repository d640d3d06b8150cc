/*
 * Writes a request as lines of a key, a space and a value, and reads such text back. The two
 * functions must agree on the keys: a key added to the writer alone makes the reader refuse the
 * whole text. The path functions at the end only join fixed names to a directory.
 */
#include "fuzz_request.h"

#include <charconv>
#include <string_view>

namespace harness::detail {

namespace {

// Succeeds only if the number takes up the whole of `text`. `value` may be changed even on
// failure: "12x" stores 12 and returns false. A minus sign is accepted for signed types only, so
// "-1" fails for an unsigned field.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() &&
         !text.empty();
}

}  // namespace

// Writes all the fields whatever the mode, so those that the mode does not use travel with their
// defaults.
std::string FormatFuzzRequest(const FuzzRequest& request) {
  std::string text;
  text += "mode ";
  text += request.mode == FuzzRequest::Mode::kFuzz ? "fuzz" : "minimise";
  text += "\ntarget " + request.target;
  text += "\nparent " + std::to_string(request.parent);
  text += "\ncache " + request.cache_directory;
  text += "\ninputs " + std::to_string(request.max_inputs);
  text += "\nminimise_ns " + std::to_string(request.minimise_time.count());
  text += "\n";
  return text;
}

// Lines may come in any order, and the last one wins when a key repeats. Keys other than mode and
// target may be absent and leave the defaults.
std::optional<FuzzRequest> ParseFuzzRequest(std::string_view text) {
  FuzzRequest request;
  bool has_mode = false;
  bool has_target = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Text cut off inside its last line is refused, not read with a shortened value.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Only the first space separates, so a path keeps its own spaces.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (key == "mode") {
      if (value == "fuzz") {
        request.mode = FuzzRequest::Mode::kFuzz;
      } else if (value == "minimise") {
        request.mode = FuzzRequest::Mode::kMinimise;
      } else {
        return std::nullopt;
      }
      has_mode = true;
    } else if (key == "target") {
      request.target = value;
      has_target = !value.empty();
    } else if (key == "parent") {
      if (!ReadNumber(value, request.parent)) return std::nullopt;
    } else if (key == "cache") {
      request.cache_directory = value;
    } else if (key == "inputs") {
      if (!ReadNumber(value, request.max_inputs)) return std::nullopt;
    } else if (key == "minimise_ns") {
      std::int64_t ns = 0;
      // The signed type lets "-5" through ReadNumber, hence the second test.
      if (!ReadNumber(value, ns) || ns < 0) return std::nullopt;
      request.minimise_time = std::chrono::nanoseconds{ns};
    } else {
      return std::nullopt;
    }
  }
  if (!has_mode || !has_target) return std::nullopt;
  return request;
}

std::string RequestPath(const std::string& dir) { return dir + "/request"; }
std::string SeedsPath(const std::string& dir) { return dir + "/seeds"; }
std::string ArtifactsPath(const std::string& dir) { return dir + "/artifacts"; }
std::string FailingPath(const std::string& dir) { return dir + "/failing"; }
std::string KeptPath(const std::string& dir) { return dir + "/kept"; }

}  // namespace harness::detail
