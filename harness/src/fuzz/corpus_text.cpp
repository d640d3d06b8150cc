/*
 * Converts fuzz arguments to corpus text and back. Rendering picks a quoted or a numeric form by
 * kind and copies the number out of the value's raw bytes. Parsing cuts the text into lines,
 * checks the header, then splits each later line into a kind and its text, which goes to Unquote
 * or ParseScalar. Errors travel up as strings, and an empty string means success; ParseCorpus adds
 * the line number. The two directions must change together, since what one writes the other has to
 * read.
 */
#include "corpus_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "quote.h"

namespace harness::detail {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The bytes hold the number in the host's own layout, so memcpy restores it without alignment or
// aliasing trouble. The caller must pick a T that matches the kind, as nothing here checks that
// bytes holds sizeof(T) of them.
template <typename T>
T NumberIn(const FuzzValue& value) {
  T number;
  std::memcpy(&number, value.bytes.data(), sizeof(T));
  return number;
}

template <typename T>
std::string NumberText(T number) {
  // The longest results fit with room to spare: the least int64 takes 20 characters and a double
  // in shortest form at most 24. That is why end.ec is not looked at.
  char text[64];
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, number);
  return std::string(text, end.ptr);
}

// Only the surrounding quote is escaped, so a double quote inside a char and a single quote inside
// a string stay bare. Line feeds are escaped too, which keeps a value on one line, as ParseCorpus
// needs.
void AppendQuoted(std::string& out, std::string_view bytes, char quote) {
  out.push_back(quote);
  for (const char c : bytes) {
    // A plain char may be signed; the unsigned copy keeps bytes from 0x80 up out of the printable
    // range and keeps the index into kHexDigits from going negative. Byte 0xc3 gives digits 12 and
    // 3, written \xc3.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c == quote) {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte >= 0x20 && byte < 0x7f) {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHexDigits[byte >> 4]);
      out.push_back(kHexDigits[byte & 0xf]);
    }
  }
  out.push_back(quote);
}

std::string RenderNumber(const FuzzValue& value) {
  switch (value.kind) {
    case FuzzKind::kBool:
      return value.bytes[0] != 0 ? "true" : "false";
    case FuzzKind::kInt8:
      return NumberText(NumberIn<std::int8_t>(value));
    case FuzzKind::kInt16:
      return NumberText(NumberIn<std::int16_t>(value));
    case FuzzKind::kInt32:
      return NumberText(NumberIn<std::int32_t>(value));
    case FuzzKind::kInt64:
      return NumberText(NumberIn<std::int64_t>(value));
    case FuzzKind::kUint8:
      return NumberText(NumberIn<std::uint8_t>(value));
    case FuzzKind::kUint16:
      return NumberText(NumberIn<std::uint16_t>(value));
    case FuzzKind::kUint32:
      return NumberText(NumberIn<std::uint32_t>(value));
    case FuzzKind::kUint64:
      return NumberText(NumberIn<std::uint64_t>(value));
    case FuzzKind::kFloat:
      return NumberText(NumberIn<float>(value));
    case FuzzKind::kDouble:
      return NumberText(NumberIn<double>(value));
    // The quoted kinds end here, but RenderValue sends those to AppendQuoted instead.
    default:
      return "";
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes that the quoted text `text` stands for, or the reason it stands
// for none.
struct Unquoted {
  std::string bytes;
  std::string error;
};

// Strips the quotes, then walks the inside once, copying plain bytes and replacing escapes. On an
// error, bytes may hold what was read so far, so callers must look at error first.
Unquoted Unquote(std::string_view text, char quote) {
  Unquoted result;
  const std::string kind = quote == '"' ? "a byte string" : "a char";
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() < 2 || text.front() != quote || text.back() != quote) {
    result.error = kind + std::string(" is written in ") +
                   (quote == '"' ? "double" : "single") + " quotes";
    return result;
  }
  const std::string_view inside = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass this test, so text beyond ASCII may stand unescaped.
    if (byte < 0x20 || byte == 0x7f) {
      result.error = "the control byte " + Quote(std::string_view(&c, 1)) +
                     " must be escaped";
      return result;
    }
    if (c == quote) {
      result.error = std::string("a ") + quote +
                     " inside the quotes must "
                     "be escaped";
      return result;
    }
    if (c != '\\') {
      result.bytes.push_back(c);
      continue;
    }
    if (i + 1 == inside.size()) {
      result.error = "a backslash ends the quoted text";
      return result;
    }
    const char escaped = inside[++i];
    switch (escaped) {
      case '\\':
      case '"':
      case '\'':
        result.bytes.push_back(escaped);
        continue;
      case 'n':
        result.bytes.push_back('\n');
        continue;
      case 'r':
        result.bytes.push_back('\r');
        continue;
      case 't':
        result.bytes.push_back('\t');
        continue;
      case 'x': {
        // A digit past the end counts as -1, like a character that is no hex digit, so \x0 before
        // the closing quote is an error. For \x41 the digits 4 and 1 give 4 * 16 + 1 = 65, the
        // letter A.
        const int high = i + 1 < inside.size() ? HexValue(inside[i + 1]) : -1;
        const int low = i + 2 < inside.size() ? HexValue(inside[i + 2]) : -1;
        if (high < 0 || low < 0) {
          result.error = "\\x is followed by two hex digits";
          return result;
        }
        result.bytes.push_back(static_cast<char>(high * 16 + low));
        // i stands on the x; this moves it to the second digit, and the loop's own step goes past
        // that.
        i += 2;
        continue;
      }
      default:
        result.error = "unknown escape " + Quote(std::string("\\") + escaped) +
                       "; the escapes are \\\\ \\\" \\' \\n \\r \\t \\xNN";
        return result;
    }
  }
  return result;
}

// Succeeds only if from_chars uses up the whole text. 128 as an int8 fails as out of range, 0x10
// stops at the x after reading 0, and +1 fails because from_chars takes no plus sign.
template <typename T>
std::optional<FuzzValue> ParseNumber(std::string_view text) {
  T number{};
  const char* end = text.data() + text.size();
  std::from_chars_result parsed;
  if constexpr (std::is_floating_point_v<T>) {
    parsed =
        std::from_chars(text.data(), end, number, std::chars_format::general);
  } else {
    parsed = std::from_chars(text.data(), end, number, 10);
  }
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
    return std::nullopt;
  }
  return NumberValue(number);
}

std::optional<FuzzValue> ParseScalar(FuzzKind kind, std::string_view text) {
  switch (kind) {
    case FuzzKind::kBool:
      // NumberValue gets a bool here, so the result is of kind bool; 1 and 0 are refused.
      if (text == "true" || text == "false") return NumberValue(text == "true");
      return std::nullopt;
    case FuzzKind::kInt8:
      return ParseNumber<std::int8_t>(text);
    case FuzzKind::kInt16:
      return ParseNumber<std::int16_t>(text);
    case FuzzKind::kInt32:
      return ParseNumber<std::int32_t>(text);
    case FuzzKind::kInt64:
      return ParseNumber<std::int64_t>(text);
    case FuzzKind::kUint8:
      return ParseNumber<std::uint8_t>(text);
    case FuzzKind::kUint16:
      return ParseNumber<std::uint16_t>(text);
    case FuzzKind::kUint32:
      return ParseNumber<std::uint32_t>(text);
    case FuzzKind::kUint64:
      return ParseNumber<std::uint64_t>(text);
    case FuzzKind::kFloat:
      return ParseNumber<float>(text);
    case FuzzKind::kDouble:
      return ParseNumber<double>(text);
    default:
      return std::nullopt;
  }
}

std::string KindList() {
  std::string names;
  // Counts through the enumerators' values, so it relies on them running from 0 to kDouble without
  // gaps; a kind placed after kDouble would be left out of the message.
  for (int i = 0; i <= static_cast<int>(FuzzKind::kDouble); ++i) {
    if (i > 0) names += ", ";
    names += KindName(static_cast<FuzzKind>(i));
  }
  return names;
}

// The value one argument line stands for, or the reason it stands for none.
struct ParsedLine {
  FuzzValue value;
  std::string error;
};

ParsedLine ParseLine(std::string_view line) {
  ParsedLine result;
  // The kind ends at the first bracket and the line must end with the closing one, so brackets
  // within quoted text need no escape, as in string("(a)").
  const std::size_t open = line.find('(');
  if (open == std::string_view::npos || line.empty() || line.back() != ')') {
    result.error = "expected kind(value), as int32(3), not " +
                   Quote(line.substr(0, Utf8Prefix(line, 60)));
    return result;
  }
  const std::string_view name = line.substr(0, open);
  const std::optional<FuzzKind> kind = KindNamed(name);
  if (!kind) {
    result.error = "unknown kind " +
                   Quote(name.substr(0, Utf8Prefix(name, 60))) +
                   "; the kinds are " + KindList();
    return result;
  }
  // Leaves out the kind and both brackets: int32(3) has 8 characters with the bracket at 5, so 8 -
  // 5 - 2 = 1 character is taken from position 6. The length cannot wrap, because the last
  // character is the closing bracket and so lies after the opening one.
  const std::string_view text = line.substr(open + 1, line.size() - open - 2);
  if (*kind == FuzzKind::kString || *kind == FuzzKind::kBytes ||
      *kind == FuzzKind::kChar) {
    Unquoted unquoted = Unquote(text, *kind == FuzzKind::kChar ? '\'' : '"');
    // The size is checked after unquoting, so '\x41' counts as one byte. An earlier error from
    // Unquote is kept.
    if (unquoted.error.empty() && *kind == FuzzKind::kChar &&
        unquoted.bytes.size() != 1) {
      unquoted.error = "a char holds one byte";
    }
    if (!unquoted.error.empty()) {
      result.error = std::string(name) + ": " + unquoted.error;
      return result;
    }
    result.value = {*kind, std::move(unquoted.bytes)};
    return result;
  }
  std::optional<FuzzValue> value = ParseScalar(*kind, text);
  if (!value) {
    // "an int32", "a uint8", "a double".
    result.error = Quote(text.substr(0, Utf8Prefix(text, 60))) + " is not " +
                   (name.front() == 'i' ? "an " : "a ") + std::string(name);
    if (*kind == FuzzKind::kBool) result.error += " (true or false)";
    return result;
  }
  result.value = std::move(*value);
  return result;
}

}  // namespace

std::string RenderValue(const FuzzValue& value) {
  std::string line(KindName(value.kind));
  line.push_back('(');
  if (value.kind == FuzzKind::kString || value.kind == FuzzKind::kBytes) {
    AppendQuoted(line, value.bytes, '"');
  } else if (value.kind == FuzzKind::kChar) {
    AppendQuoted(line, value.bytes, '\'');
  } else {
    line += RenderNumber(value);
  }
  line.push_back(')');
  return line;
}

// With no values this gives the header alone, which ParseCorpus refuses.
std::string RenderCorpus(std::span<const FuzzValue> values) {
  std::string text(kCorpusHeader);
  text.push_back('\n');
  for (const FuzzValue& value : values) {
    text += RenderValue(value);
    text.push_back('\n');
  }
  return text;
}

CorpusParse ParseCorpus(std::string_view text) {
  CorpusParse result;
  // Counts lines from 1, the header included, so it can be reported as it is.
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Without a line feed, end + 1 would wrap to 0, nothing would be removed and the loop would
    // not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (number == 1) {
      if (line != kCorpusHeader) {
        result.error = "the first line is " + Quote(kCorpusHeader) + ", not " +
                       Quote(line.substr(0, Utf8Prefix(line, 60)));
        result.line = 1;
        return result;
      }
      continue;
    }
    ParsedLine parsed = ParseLine(line);
    if (!parsed.error.empty()) {
      // Drops the values of earlier good lines, so that an error comes with an empty list.
      result.values.clear();
      result.error = std::move(parsed.error);
      result.line = number;
      return result;
    }
    result.values.push_back(std::move(parsed.value));
  }
  if (number == 0) {
    result.error =
        "the file is empty; its first line is " + Quote(kCorpusHeader);
    result.line = 1;
  } else if (result.values.empty()) {
    result.error = "the file holds no argument after its first line";
    result.line = number + 1;
  }
  return result;
}

}  // namespace harness::detail
