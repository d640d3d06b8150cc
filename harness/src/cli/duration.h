// Durations as written on the command line: "1s", "500ms", "1m30s", "-1.5h".
//
// One or more decimal numbers, each with an optional fraction and a unit
// (ns, us, µs, μs, ms, s, m, h), after an optional sign; "0" alone needs no
// unit. The value must fit in a signed 64-bit count of nanoseconds.
#ifndef HARNESS_SRC_DURATION_H_
#define HARNESS_SRC_DURATION_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {

// The duration `text` denotes, any part finer than a nanosecond truncated
// towards zero. Nullopt when `text` is not a duration (a number without a
// digit, a missing or unknown unit, any other character, white space
// included) or lies outside the range of std::chrono::nanoseconds.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text);

// `d` written exactly, so that ParseDuration reads it back as `d`. From one
// minute up, whole hours (when there are any) and whole minutes come first,
// zeros kept ("1h0m0s", "1m0s"); the seconds carry only the decimals they need
// ("1h2m3.5s", "1.5s"). Below one second the unit is the largest of ms, µs
// (written with U+00B5) and ns that leaves a non-zero integer part ("250ms",
// "1.5µs", "7ns"). Zero is "0s"; a negative value has a leading '-'.
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace harness::detail

#endif  // HARNESS_SRC_DURATION_H_
