// Quoting for error messages.
//
// The text is read as UTF-8 one sequence at a time. A byte that does not start
// a well-formed sequence (a stray continuation byte, a lead byte without its
// continuation bytes, an overlong form, a surrogate, or a value beyond
// U+10FFFF) is written \xNN on its own, and reading resumes at the next byte,
// so each byte of a broken sequence gets its own escape. A decoded code point
// is kept as it is unless it is invisible or could be mistaken for something
// else on a terminal: controls, format characters (zero-width, bidirectional),
// separators other than the ASCII space, private use and noncharacters. Code
// points that Unicode has not assigned yet are kept, since telling them apart
// would need the full character database.
#include "quote.h"

#include <array>
#include <cstdint>

#include "harness/print.h"
#include "utf8.h"

namespace harness::detail {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Code points at or above U+0080 that are written as escapes, in order; the
// two noncharacters that end each plane are left to IsHidden.
constexpr std::array<Range, 20> kHidden{{
    {0x0080, 0x00A0},      // C1 controls, no-break space
    {0x00AD, 0x00AD},      // soft hyphen
    {0x061C, 0x061C},      // Arabic letter mark
    {0x1680, 0x1680},      // Ogham space mark
    {0x180E, 0x180E},      // Mongolian vowel separator
    {0x2000, 0x200F},      // spaces, zero-width characters, direction marks
    {0x2028, 0x202F},      // line and paragraph separators, embeddings, space
    {0x205F, 0x2064},      // space, word joiner, invisible operators
    {0x2066, 0x206F},      // direction isolates, deprecated format characters
    {0x3000, 0x3000},      // ideographic space
    {0xE000, 0xF8FF},      // private use
    {0xFDD0, 0xFDEF},      // noncharacters
    {0xFEFF, 0xFEFF},      // zero-width no-break space (byte order mark)
    {0xFFF9, 0xFFFB},      // interlinear annotation controls
    {0x1BCA0, 0x1BCA3},    // shorthand format controls
    {0x1D173, 0x1D17A},    // musical symbol format controls
    {0xE0001, 0xE0001},    // language tag
    {0xE0020, 0xE007F},    // tag characters
    {0xF0000, 0xFFFFD},    // private use
    {0x100000, 0x10FFFD},  // private use
}};

bool IsHidden(char32_t c) {
  // Every plane ends in two noncharacters.
  if ((c & 0xFFFE) == 0xFFFE) return true;
  for (const Range& range : kHidden) {
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out += kHexDigits[(value >> shift) & 0xF];
  }
}

// Appends `c`, or its escape when it would not show. `quote` and backslash
// are escaped only when `quote` is not '\0', where they would be read as the
// text's end or as the start of an escape.
void AppendAscii(std::string& out, char c, char quote) {
  if (quote != '\0' && (c == quote || c == '\\')) {
    out += '\\';
    out += c;
    return;
  }
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
  }
  if (c < 0x20 || c == 0x7F) {
    out += "\\x";
    AppendHex(out, static_cast<unsigned char>(c), 2);
  } else {
    out += c;
  }
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, char quote) {
  while (!text.empty()) {
    unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
      AppendAscii(out, text[0], quote);
      text.remove_prefix(1);
      continue;
    }
    const Utf8Sequence decoded = DecodeUtf8(text);
    if (decoded.length == 0) {
      out += "\\x";
      AppendHex(out, lead, 2);
      text.remove_prefix(1);
    } else if (IsHidden(decoded.code_point)) {
      bool wide = decoded.code_point > 0xFFFF;
      out += wide ? "\\U" : "\\u";
      AppendHex(out, decoded.code_point, wide ? 8 : 4);
      text.remove_prefix(decoded.length);
    } else {
      out.append(text.substr(0, decoded.length));
      text.remove_prefix(decoded.length);
    }
  }
}

std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = 0;
  while (end < limit) {
    const std::size_t length = DecodeUtf8(text.substr(end)).length;
    // A byte outside a well-formed sequence stands alone.
    const std::size_t step = length == 0 ? 1 : length;
    if (end + step > limit) break;
    end += step;
  }
  return end;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  AppendEscaped(out, text, '"');
  out += '"';
  return out;
}

std::string EscapeUnseen(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, '\0');
  return out;
}

void AppendQuoted(std::string& out, Text quoted) {
  const std::string_view text = quoted;
  const std::size_t shown = Utf8Prefix(text, kMaxQuotedText);
  out += '"';
  AppendEscaped(out, text.substr(0, shown), '"');
  out += '"';
  if (shown < text.size()) {
    out += "... (";
    AppendCount(out, text.size() - shown);
    out += text.size() - shown == 1 ? " more byte)" : " more bytes)";
  }
}

void AppendQuotedChar(std::string& out, char c) {
  out += '\'';
  if (static_cast<unsigned char>(c) >= 0x80) {
    // A lone byte of a multi-byte sequence.
    out += "\\x";
    AppendHex(out, static_cast<unsigned char>(c), 2);
  } else {
    AppendAscii(out, c, '\'');
  }
  out += '\'';
}

}  // namespace harness::detail
