// JSON text for the machine-readable report: strings made from any bytes,
// numbers, and objects that each take one line.
//
// What a test logs or prints need not be UTF-8, yet every line of the report
// must be valid JSON. Strings are therefore read as UTF-8 one sequence at a
// time: a well-formed sequence is copied as it is, and each byte that is not
// part of one (a stray continuation byte, a lead byte cut short, an overlong
// form, a surrogate, a value above U+10FFFF) becomes one replacement
// character, written \ufffd. Quote and backslash get a backslash, the
// controls \b \f \n \r \t their short escapes, and every other control byte
// and DEL the form \u00XX with lowercase hex digits, so that a written line
// holds no raw control byte.
#ifndef HARNESS_SRC_JSON_WRITER_H_
#define HARNESS_SRC_JSON_WRITER_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/text.h"
#include "harness/view.h"

namespace harness::detail {

// Appends `text` to `out` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

// Writes the escaped form of the start of `text` (the inside of a JSON
// string, without quotes) to out[0, capacity): as many whole UTF-8
// sequences, escapes and replacement characters as fit, never part of one.
// Returns how many bytes of `text` it took and sets `written` to the bytes
// written; those of `out` past them may have changed. Async-signal-safe, for
// the JSON report's last words.
std::size_t EscapeJsonInto(std::string_view text, char* out,
                           std::size_t capacity, std::size_t& written);

// A number as JsonObject::Number writes it, in `buffer`; async-signal-safe.
std::string_view JsonNumberText(double value, char (&buffer)[400]);

// Writes one object at the end of a string, members in the order added:
//   JsonObject(line).String("action", "start").Integer("procs", 4).EndLine();
// appends {"action":"start","procs":4} and a line feed. Keys are escaped like
// any string; no check is made that a key is not repeated.
class JsonObject {
 public:
  explicit JsonObject(std::string& out);

  JsonObject& String(std::string_view key, std::string_view value);
  JsonObject& Integer(std::string_view key, std::int64_t value);
  JsonObject& Unsigned(std::string_view key, std::uint64_t value);
  JsonObject& Bool(std::string_view key, bool value);
  // The shortest decimal form that reads back as `value`, in plain notation
  // (no exponent); null for a NaN or an infinity, which JSON cannot hold.
  JsonObject& Number(std::string_view key, double value);
  // An array of strings: Strings("labels", {"a", "b"}) appends
  // "labels":["a","b"].
  JsonObject& Strings(std::string_view key,
                      std::span<const std::string_view> values);
  template <std::same_as<Text> T>
  JsonObject& Strings(std::string_view key, View<const T> values) {
    const std::vector<std::string_view> views(values.begin(), values.end());
    return Strings(key, std::span<const std::string_view>(views));
  }

  // A member whose value is an object, filled by `fill` with members of its
  // own: Object("metrics", [](JsonObject& m) { m.Number("x/op", 1); })
  // appends "metrics":{"x/op":1}.
  template <typename Fill>
  JsonObject& Object(std::string_view key, Fill&& fill) {
    Key(key);
    JsonObject inner(out_);
    fill(inner);
    out_.push_back('}');
    return *this;
  }

  // Closes the object and appends a line feed.
  void EndLine();

 private:
  void Key(std::string_view key);

  std::string& out_;
  bool first_ = true;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_JSON_WRITER_H_
