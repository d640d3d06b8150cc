// A recursive-descent reader of one JSON value.
//
// The reports it reads are one small object per line, so a tree of values
// is cheap and keeps the reading of events plain; depth is bounded so that
// a hostile line cannot exhaust the stack.
#include "json_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace benchreport {
namespace {

// The outermost value has depth 0, so 64 nested arrays are read if the innermost is empty, and a
// value inside that one fails.
constexpr int kMaxDepth = 64;

// Holds the text and one cursor, at_, which the methods advance as they accept input. Value picks
// a method by the first character, and Object and Array call it again one level deeper. False from
// a value method means malformed input and ends the whole parse, so neither the cursor nor a
// half-filled value is restored.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Whole() {
    JsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    SkipSpace();
    // Anything but white space after the value is an error, so "1 2" is rejected.
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // False here only means that another character follows; callers use it to try alternatives.
  // White space is skipped either way.
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // Doesn't look at what follows the word: in "truex" the "x" is left for the caller, which finds
  // no separator or end there and fails.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    if (depth >= kMaxDepth) return false;
    SkipSpace();
    if (at_ == text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        value.kind = JsonValue::Kind::kObject;
        return Object(value, depth);
      case '[':
        value.kind = JsonValue::Kind::kArray;
        return Array(value, depth);
      case '"':
        value.kind = JsonValue::Kind::kString;
        return String(value.text);
      case 't':
        value.kind = JsonValue::Kind::kBool;
        value.boolean = true;
        return Word("true");
      case 'f':
        // Neither this case nor null sets every field; they rely on the caller passing a freshly
        // made JsonValue.
        value.kind = JsonValue::Kind::kBool;
        return Word("false");
      case 'n':
        return Word("null");
      default:
        value.kind = JsonValue::Kind::kNumber;
        return Number(value.number);
    }
  }

  // Starts with the cursor on the brace. After a comma a quoted key is required, so a trailing
  // comma fails. Repeated keys are all stored, in order.
  bool Object(JsonValue& value, int depth) {
    ++at_;
    if (Take('}')) return true;
    do {
      SkipSpace();
      std::string key;
      if (at_ == text_.size() || text_[at_] != '"' || !String(key) ||
          !Take(':')) {
        return false;
      }
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      value.members.push_back({std::move(key), std::move(member)});
    } while (Take(','));
    return Take('}');
  }

  // A trailing comma fails here too: Value meets the closing bracket, hands it to Number, and that
  // finds no digit.
  bool Array(JsonValue& value, int depth) {
    ++at_;
    if (Take(']')) return true;
    do {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }

  // JSON's number grammar, checked before from_chars, which would also take
  // forms JSON rejects ("+1", ".5", "1.", hexadecimal is not one of them).
  bool Number(double& number) {
    const std::size_t start = at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
        ++at_;
      }
      return at_ > from;
    };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    // A leading zero must stand alone; for "01" the cursor stops before the 1, which the caller
    // then rejects.
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
        ++at_;
      }
      if (!digits()) return false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    const auto [end, error] = std::from_chars(first, last, number);
    // A number too large for a double, such as 1e400, makes from_chars report an error and is
    // rejected rather than turned into infinity.
    return error == std::errc() && end == last && std::isfinite(number);
  }

  bool Hex4(std::uint32_t& code) {
    // at_ never passes the end of the text, so this subtraction can't wrap around.
    if (text_.size() - at_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // The leading byte carries the high bits and each further byte six more: 0xe9 becomes 0xc3 0xa9.
  // Surrogates are not filtered here; Escape replaces them before calling.
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    const auto byte = [&out](std::uint32_t b) {
      out += static_cast<char>(static_cast<unsigned char>(b));
    };
    if (code < 0x80) {
      byte(code);
    } else if (code < 0x800) {
      byte(0xc0 | (code >> 6));
      byte(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      byte(0xe0 | (code >> 12));
      byte(0x80 | ((code >> 6) & 0x3f));
      byte(0x80 | (code & 0x3f));
    } else {
      byte(0xf0 | (code >> 18));
      byte(0x80 | ((code >> 12) & 0x3f));
      byte(0x80 | ((code >> 6) & 0x3f));
      byte(0x80 | (code & 0x3f));
    }
  }

  // Called with the cursor just past the backslash.
  bool Escape(std::string& out) {
    if (at_ == text_.size()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    constexpr std::uint32_t kReplacement = 0xfffd;
    std::uint32_t code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xd800 && code < 0xdc00) {
      std::uint32_t low = 0;
      if (text_.substr(at_, 2) == "\\u") {
        const std::size_t before = at_;
        at_ += 2;
        if (!Hex4(low)) return false;
        if (low >= 0xdc00 && low < 0xe000) {
          AppendUtf8(out, 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00));
          return true;
        }
        at_ = before;
      }
      code = kReplacement;
    } else if (code >= 0xdc00 && code < 0xe000) {
      code = kReplacement;
    }
    AppendUtf8(out, code);
    return true;
  }

  // Starts on the opening quote and ends just past the closing one; text that runs out first is an
  // error.
  bool String(std::string& out) {
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // JSON requires control characters to be escaped. The cast matters where char is signed,
      // since UTF-8 bytes from 0x80 up would otherwise be negative and be rejected too.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (!Escape(out)) return false;
      } else {
        out += c;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// A linear search in which the first of several equal keys wins. The pointer refers into this
// value's own members, so it must not outlive them.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
  return Reader(text).Whole();
}

}  // namespace benchreport
