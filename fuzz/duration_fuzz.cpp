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
#include "harness/fuzz.h"

namespace {

using fuzz::Check;
using harness::detail::FormatDuration;
using harness::detail::ParseDuration;
using std::chrono::nanoseconds;

void CheckRoundTrip(harness::TestContext& t, nanoseconds d) {
  const std::string text = FormatDuration(d);
  Check(t, ParseDuration(text) == d, "FormatDuration parses back");
}

void CheckDuration(harness::TestContext& t, std::string_view text) {
  const std::optional<nanoseconds> parsed = ParseDuration(text);
  if (parsed) CheckRoundTrip(t, *parsed);

  if (!text.starts_with('-') && !text.starts_with('+')) {
    const std::optional<nanoseconds> negated =
        ParseDuration("-" + std::string(text));
    if (parsed) {
      Check(t, negated == -*parsed, "a leading '-' negates");
    } else if (negated) {
      // Only the most negative duration has no positive counterpart.
      Check(t, negated->count() == std::numeric_limits<std::int64_t>::min(),
            "'-' makes valid only the most negative duration");
    }
  }

  if (text.size() >= sizeof(std::int64_t)) {
    std::int64_t count;
    std::memcpy(&count, text.data(), sizeof count);
    CheckRoundTrip(t, nanoseconds{count});
  }
}

}  // namespace

HARNESS_FUZZ_CASE(FuzzDuration) {
  f.Add(std::string("1h2m3.5s"));
  f.Fuzz(CheckDuration);
}
