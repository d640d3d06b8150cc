// Fuzzes Quote, which puts user input into error messages.
//
// Properties of the quoted text: it starts and ends with a double quote; it is
// well-formed UTF-8; its ASCII part is printable (no control byte or DEL can
// reach the terminal); the characters it keeps beyond ASCII are none of the
// invisible or look-alike ones that must be escaped; and reading its escapes
// back gives exactly the input, so no two inputs quote alike and no byte is
// lost.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harness/fuzz.h"
#include "quote.h"
#include "utf8.h"

namespace {

using fuzz::Check;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A sample of the characters that must never be kept as they are: C1
// controls and the no-break space, the soft hyphen, zero-width and direction
// marks, line and paragraph separators, the byte order mark, private use and
// the noncharacters at the end of a plane.
bool MustBeEscaped(char32_t c) {
  return (c >= 0x80 && c <= 0xA0) || c == 0xAD ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
         (c >= 0xE000 && c <= 0xF8FF) || (c & 0xFFFE) == 0xFFFE;
}

std::optional<std::uint32_t> Hex(std::string_view digits) {
  std::uint32_t value = 0;
  for (char d : digits) {
    value <<= 4;
    if (d >= '0' && d <= '9')
      value |= static_cast<std::uint32_t>(d - '0');
    else if (d >= 'a' && d <= 'f')
      value |= static_cast<std::uint32_t>(d - 'a' + 10);
    else
      return std::nullopt;  // hex digits are lowercase
  }
  return value;
}

// The text that `quoted` stands for; nullopt when it is not a quoted text of
// the documented form.
std::optional<std::string> Unquote(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
    return std::nullopt;
  }
  std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  while (!body.empty()) {
    const char c = body.front();
    body.remove_prefix(1);
    if (c == '"') return std::nullopt;  // an unescaped quote inside
    if (c != '\\') {
      out += c;
      continue;
    }
    if (body.empty()) return std::nullopt;
    const char kind = body.front();
    body.remove_prefix(1);
    std::size_t digits = 0;
    switch (kind) {
      case '"':
        out += '"';
        continue;
      case '\\':
        out += '\\';
        continue;
      case 'a':
        out += '\a';
        continue;
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'v':
        out += '\v';
        continue;
      case 'x':
        digits = 2;
        break;
      case 'u':
        digits = 4;
        break;
      case 'U':
        digits = 8;
        break;
      default:
        return std::nullopt;
    }
    if (body.size() < digits) return std::nullopt;
    const std::optional<std::uint32_t> value = Hex(body.substr(0, digits));
    body.remove_prefix(digits);
    if (!value) return std::nullopt;
    if (kind == 'x') {
      out += static_cast<char>(*value);
    } else {
      if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) {
        return std::nullopt;
      }
      AppendUtf8(out, *value);
    }
  }
  return out;
}

void CheckQuote(harness::TestContext& t, std::string_view input) {
  const std::string quoted = harness::detail::Quote(input);

  Check(t, quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"',
        "the text is in double quotes");
  for (std::string_view rest = quoted; !rest.empty();) {
    const harness::detail::Utf8Sequence decoded =
        harness::detail::DecodeUtf8(rest);
    Check(t, decoded.length > 0, "the quoted text is well-formed UTF-8");
    if (decoded.code_point < 0x80) {
      Check(t, decoded.code_point >= 0x20 && decoded.code_point < 0x7F,
            "the ASCII part is printable");
    } else {
      Check(t, !MustBeEscaped(decoded.code_point),
            "an invisible or look-alike character is escaped");
    }
    rest.remove_prefix(decoded.length);
  }
  const std::optional<std::string> unquoted = Unquote(quoted);
  Check(t, unquoted.has_value(), "every escape is one of the documented forms");
  Check(t, *unquoted == input, "the escapes read back to the input");
}

}  // namespace

HARNESS_FUZZ_CASE(FuzzQuote) {
  f.Add(std::string("caf\xc3\xa9 \"quoted\"\n"));
  f.Fuzz(CheckQuote);
}
