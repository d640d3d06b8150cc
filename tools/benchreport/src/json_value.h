// One JSON text read into a tree, for the events of the harness's JSON report
// (-test.v=json), one object per line.
//
// Numbers are read as doubles, strings are unescaped into UTF-8 (a \u escape
// of a lone surrogate becomes U+FFFD), and an object keeps its members in
// the order written, a repeated key included; Find returns the first.
#ifndef BENCHREPORT_SRC_JSON_VALUE_H_
#define BENCHREPORT_SRC_JSON_VALUE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace benchreport {

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;                 // a string
  std::vector<JsonValue> items;     // an array
  std::vector<JsonMember> members;  // an object

  // The member `key` of an object, or null when there is none or this is
  // no object.
  const JsonValue* Find(std::string_view key) const;
};

// A member of an object, in the order written.
struct JsonMember {
  std::string key;
  JsonValue value;
};

// `text` as one JSON value, white space around it allowed; nullopt when it
// is not exactly one well-formed value, or nests deeper than 64 levels.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_JSON_VALUE_H_
