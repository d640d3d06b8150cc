// Fuzzes the duration parser and formatter.
//
// Properties: whatever ParseDuration accepts, FormatDuration writes in a form
// that parses back to the same duration; a leading '-' negates what the text
// without it denotes; and the input's first eight bytes, read as a count of
// nanoseconds, also survive formatting and parsing back, so that every
// duration the formatter may meet is covered, not only those the parser
// produced.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "duration.h"
#include "fuzz_check.h"

namespace {

using fuzz::Check;
using harness::detail::FormatDuration;
using harness::detail::ParseDuration;
using std::chrono::nanoseconds;

void CheckRoundTrip(nanoseconds d) {
  const std::string text = FormatDuration(d);
  Check(ParseDuration(text) == d, "FormatDuration parses back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<nanoseconds> parsed = ParseDuration(text);
  if (parsed) CheckRoundTrip(*parsed);

  if (!text.starts_with('-') && !text.starts_with('+')) {
    const std::optional<nanoseconds> negated =
        ParseDuration("-" + std::string(text));
    if (parsed) {
      Check(negated == -*parsed, "a leading '-' negates");
    } else if (negated) {
      // Only the most negative duration has no positive counterpart.
      Check(negated->count() == std::numeric_limits<std::int64_t>::min(),
            "'-' makes valid only the most negative duration");
    }
  }

  if (size >= sizeof(std::int64_t)) {
    std::int64_t count;
    std::memcpy(&count, data, sizeof count);
    CheckRoundTrip(nanoseconds{count});
  }
  return 0;
}
