// XML text for the JUnit report, made from any bytes, also inside a signal
// handler.
//
// A test may log or be named with bytes that XML 1.0 cannot hold, yet the
// report must stay well-formed. Text is read as UTF-8 one sequence at a time
// (utf8.h): a character XML allows is copied as it is, or escaped as an
// entity where markup needs it (& and < always, > so that "]]>" never
// appears, " in attribute values, and tab, line feed and carriage return in
// attribute values so that a reader keeps them); every other control
// character, U+FFFE, U+FFFF and each byte that is not part of a well-formed
// sequence becomes one replacement character, U+FFFD.
//
// Nothing here allocates, takes a lock or calls stdio: the text goes to any
// `Out` with append(const char*, size_t), such as std::string or FixedText,
// the buffer the fatal-signal path writes into.
#ifndef HARNESS_SRC_REPORT_XML_TEXT_H_
#define HARNESS_SRC_REPORT_XML_TEXT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace harness::detail {

enum class XmlContext {
  kText,       // character data between tags
  kAttribute,  // the value of an attribute in double quotes
};

// What the next characters of non-empty `text` become, and how many bytes of
// `text` that takes; `replacement` points into `text` itself for a run of
// characters copied as they are, which stops after kMaxXmlRun bytes.
constexpr std::size_t kMaxXmlRun = 256;
struct XmlPiece {
  std::string_view replacement;
  std::size_t consumed = 0;
};
XmlPiece NextXmlPiece(std::string_view text, XmlContext context);

template <typename Out>
void AppendXml(Out& out, std::string_view text, XmlContext context) {
  while (!text.empty()) {
    const XmlPiece piece = NextXmlPiece(text, context);
    out.append(piece.replacement.data(), piece.replacement.size());
    text.remove_prefix(piece.consumed);
  }
}

template <typename Out>
void AppendDecimal(Out& out, std::uint64_t value) {
  char digits[20];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  out.append(digits + at, sizeof digits - at);
}

// Seconds with three decimals, "0.012"; a negative time counts as 0.
template <typename Out>
void AppendSeconds(Out& out, std::chrono::nanoseconds elapsed) {
  const std::int64_t ms = elapsed.count() < 0 ? 0 : elapsed.count() / 1'000'000;
  AppendDecimal(out, static_cast<std::uint64_t>(ms / 1000));
  const char fraction[4] = {'.', static_cast<char>('0' + ms / 100 % 10),
                            static_cast<char>('0' + ms / 10 % 10),
                            static_cast<char>('0' + ms % 10)};
  out.append(fraction, sizeof fraction);
}

// Text in storage the caller provides. A piece that does not fit is dropped
// whole, and so is everything after it, so that an entity or a UTF-8
// sequence is never cut.
class FixedText {
 public:
  FixedText(char* data, std::size_t capacity)
      : data_(data), capacity_(capacity) {}

  void append(const char* text, std::size_t size) {
    if (full_ || size > capacity_ - size_) {
      full_ = true;
      return;
    }
    // The end is read once: a store through `data_` may alias any member,
    // and clang 14 at -O2 miscopies the loop that reads it again.
    char* const to = data_ + size_;
    for (std::size_t i = 0; i < size; ++i) to[i] = text[i];
    size_ += size;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  // Whether some text was dropped.
  bool full() const { return full_; }

 private:
  char* const data_;
  const std::size_t capacity_;
  std::size_t size_ = 0;
  bool full_ = false;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_XML_TEXT_H_
