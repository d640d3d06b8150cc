#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "utf8.h"

namespace harness::detail {

namespace {

// The escape of an ASCII byte that needs one, written to `out`, which has
// room for six bytes; returns its length.
std::size_t EscapeByte(unsigned char c, char* out) {
  constexpr char kHex[] = "0123456789abcdef";
  char short_form = 0;
  switch (c) {
    case '"':
      short_form = '"';
      break;
    case '\\':
      short_form = '\\';
      break;
    case '\b':
      short_form = 'b';
      break;
    case '\f':
      short_form = 'f';
      break;
    case '\n':
      short_form = 'n';
      break;
    case '\r':
      short_form = 'r';
      break;
    case '\t':
      short_form = 't';
      break;
    default:
      break;
  }
  out[0] = '\\';
  if (short_form != 0) {
    out[1] = short_form;
    return 2;
  }
  out[1] = 'u';
  out[2] = '0';
  out[3] = '0';
  out[4] = kHex[c >> 4];
  out[5] = kHex[c & 0xF];
  return 6;
}

bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '"' || c == '\\';
}

// Whether any of the eight bytes of `word` needs an escape or is not ASCII,
// tested all at once: a control byte, '"', '\\', DEL or a byte from 0x80.
// Exact for "any", which is all the caller asks.
bool AnyNeedsCare(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
  };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  const std::uint64_t quote = has_zero(word ^ (kOnes * '"'));
  const std::uint64_t backslash = has_zero(word ^ (kOnes * '\\'));
  // DEL plus one sets the high bit; a byte with it set already is not ASCII.
  const std::uint64_t high = ((word & ~kHighs) + kOnes) | word;
  return ((below_space | quote | backslash | high) & kHighs) != 0;
}

#if defined(__SSE2__)
// The bytes of `bytes` that need an escape or are not ASCII, a bit each:
// bytes from 0x80 count as negative, so one signed compare finds controls
// and non-ASCII alike.
int CareMask(__m128i bytes) {
  const __m128i care =
      _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F))),
                   _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
  return _mm_movemask_epi8(care);
}
#endif

// Copies text[in, end), the bytes that are copied as they are, the common
// case, to `to` up to the first byte that needs care, adding their number to
// `at`; returns that byte's index, or `end`. Bytes of `to` past those copied
// may be changed: blocks are stored as they are read, before they are
// looked at, which saves a second pass over them.
std::size_t CopyPlainRun(const char* text, std::size_t in, std::size_t end,
                         char* to, std::size_t& at) {
  std::size_t plain = in;
#if defined(__SSE2__)
  while (plain + 16 <= end) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + plain));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (plain - in)), bytes);
    const int care = CareMask(bytes);
    if (care != 0) {
      plain += static_cast<std::size_t>(__builtin_ctz(care));
      at += plain - in;
      return plain;
    }
    plain += 16;
  }
  if (plain < end && end - in >= 16) {
    // The last block overlaps the one before, whose bytes it stores again
    // unchanged; those are not looked at twice.
    const std::size_t start = end - 16;
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (start - in)), bytes);
    const int care = CareMask(bytes) >> (plain - start);
    plain =
        care != 0 ? plain + static_cast<std::size_t>(__builtin_ctz(care)) : end;
    at += plain - in;
    return plain;
  }
#endif
  while (plain + 8 <= end) {
    std::uint64_t word;
    std::memcpy(&word, text + plain, sizeof word);
    if (AnyNeedsCare(word)) break;
    plain += 8;
  }
  while (plain < end) {
    const auto c = static_cast<unsigned char>(text[plain]);
    if (c >= 0x80 || NeedsEscape(c)) break;
    ++plain;
  }
  std::memcpy(to, text + in, plain - in);
  at += plain - in;
  return plain;
}

template <typename T>
void AppendChars(std::string& out, T value) {
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace

std::size_t EscapeJsonInto(std::string_view text, char* out,
                           std::size_t capacity, std::size_t& written) {
  constexpr std::size_t kLongestEscape = 6;
  constexpr char kReplacement[] = "\\ufffd";
  constexpr std::size_t kReplacementSize = sizeof kReplacement - 1;
  std::size_t in = 0;
  std::size_t at = 0;
  while (in < text.size()) {
    in = CopyPlainRun(text.data(), in,
                      in + std::min(text.size() - in, capacity - at), out + at,
                      at);
    if (in == text.size() || at == capacity) break;
    const auto c = static_cast<unsigned char>(text[in]);
    if (c < 0x80) {
      if (capacity - at >= kLongestEscape) {
        // Straight into place; a copy from a buffer just written would
        // wait for the stores to reach it.
        at += EscapeByte(c, out + at);
        ++in;
        continue;
      }
      char escape[kLongestEscape];
      const std::size_t length = EscapeByte(c, escape);
      if (capacity - at < length) break;
      std::memcpy(out + at, escape, length);
      at += length;
      ++in;
      continue;
    }
    const std::size_t length = DecodeUtf8(text.substr(in)).length;
    if (length == 0) {
      if (capacity - at < kReplacementSize) break;
      std::memcpy(out + at, kReplacement, kReplacementSize);
      at += kReplacementSize;
      ++in;
    } else {
      if (capacity - at < length) break;
      std::memcpy(out + at, text.data() + in, length);
      at += length;
      in += length;
    }
  }
  written = at;
  return in;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  while (!text.empty()) {
    // Room for the worst case of a bounded piece at a time: six bytes out
    // for every byte in.
    std::size_t piece = std::min<std::size_t>(text.size(), 64 * 1024);
    // Cut before a sequence, not inside one: a cut sequence would be read
    // as bytes that are not UTF-8.
    for (int back = 0; back < 3 && piece < text.size() &&
                       (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80;
         ++back) {
      --piece;
    }
    const std::size_t old_size = out.size();
    out.resize(old_size + piece * 6);
    std::size_t written = 0;
    const std::size_t consumed = EscapeJsonInto(
        text.substr(0, piece), out.data() + old_size, piece * 6, written);
    out.resize(old_size + written);
    text.remove_prefix(consumed);
  }
  out.push_back('"');
}

std::string_view JsonNumberText(double value, char (&buffer)[400]) {
  if (!std::isfinite(value)) return "null";
  // Plain notation takes up to 309 digits before the point for the largest
  // doubles and 327 characters for the smallest subnormal.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed);
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

JsonObject::JsonObject(std::string& out) : out_(out) { out_.push_back('{'); }

JsonObject& JsonObject::String(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(out_, value);
  return *this;
}

JsonObject& JsonObject::Integer(std::string_view key, std::int64_t value) {
  Key(key);
  AppendChars(out_, value);
  return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  Key(key);
  out_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Unsigned(std::string_view key, std::uint64_t value) {
  Key(key);
  AppendChars(out_, value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, double value) {
  Key(key);
  char buffer[400];
  out_.append(JsonNumberText(value, buffer));
  return *this;
}

JsonObject& JsonObject::Strings(std::string_view key,
                                std::span<const std::string_view> values) {
  Key(key);
  out_.push_back('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out_.push_back(',');
    AppendJsonString(out_, values[i]);
  }
  out_.push_back(']');
  return *this;
}

void JsonObject::EndLine() { out_ += "}\n"; }

void JsonObject::Key(std::string_view key) {
  if (!first_) out_.push_back(',');
  first_ = false;
  AppendJsonString(out_, key);
  out_.push_back(':');
}

}  // namespace harness::detail
