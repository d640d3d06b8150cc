/*
 * Turns the start of a text into one piece of XML at a time: an entity, a run copied as it is, or
 * a replacement character. NextXmlPiece tries them in that order, and AppendXml repeats it until
 * the text is used up.
 */
#include "xml_text.h"

#include "utf8.h"

namespace harness::detail {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Surrogates fall inside the accepted range, so this relies on DecodeUtf8 to reject them.
bool AllowedInXml(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0xFFFE) ||
         c >= 0x10000;
}

// The entity for a character markup needs escaped here, or empty.
std::string_view Entity(char c, XmlContext context) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      break;
  }
  if (context == XmlContext::kText) {
    // XML readers turn a raw carriage return into a line feed, even in character data.
    return c == '\r' ? "&#13;" : "";
  }
  switch (c) {
    case '"':
      return "&quot;";
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return "";
  }
}

}  // namespace

XmlPiece NextXmlPiece(std::string_view text, XmlContext context) {
  if (const std::string_view entity = Entity(text.front(), context);
      !entity.empty()) {
    return {entity, 1};
  }
  std::size_t run = 0;
  while (run < text.size() && run < kMaxXmlRun) {
    const auto byte = static_cast<unsigned char>(text[run]);
    if (byte < 0x80) {
      if (!AllowedInXml(byte) || !Entity(text[run], context).empty()) break;
      ++run;
      continue;
    }
    const Utf8Sequence sequence = DecodeUtf8(text.substr(run));
    if (sequence.length == 0 || !AllowedInXml(sequence.code_point)) break;
    run += sequence.length;
  }
  if (run > 0) return {text.substr(0, run), run};
  // The first character is one XML cannot hold, or a byte that starts no
  // well-formed sequence.
  const Utf8Sequence sequence = DecodeUtf8(text);
  // At least one byte is consumed, or AppendXml would loop forever: C0 AF gives two replacements,
  // the three bytes of U+FFFE one.
  return {kReplacement, sequence.length == 0 ? 1 : sequence.length};
}

}  // namespace harness::detail
