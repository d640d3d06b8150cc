// Text: characters the harness reads but does not own, a pointer and a size.
//
// Wherever the harness takes text (a subtest's name, a label, a unit) it
// takes a Text, which a string literal, a const char*, a std::string and a
// std::string_view all convert to; wherever it gives text back (a test's
// name) the Text converts to std::string and std::string_view, compares with
// any of those, and prints to a std::ostream. So a test file pays for the
// standard string headers only when it includes them itself: the conversions
// are templates that take shape only for the string types a file uses.
//
// A Text is valid as long as what it points into; the harness documents that
// for each text it gives.
#ifndef HARNESS_TEXT_H_
#define HARNESS_TEXT_H_

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <type_traits>

namespace harness {

namespace detail {

// A standard string or string view of char (std::string, std::string_view,
// std::pmr::string, ...), told apart from other ranges of char by its
// character traits.
template <typename S>
concept StandardText = requires(const S& s) {
  typename S::traits_type;
  { s.data() } -> std::convertible_to<const char*>;
  { s.size() } -> std::convertible_to<std::size_t>;
}
&&std::is_same_v<typename S::value_type, char>;

// What a text converts to: a standard string or string view, or a type made
// from a standard string of its own (std::filesystem::path).
template <typename S>
concept TextTarget = (StandardText<S> &&
                      std::is_constructible_v<S, const char*, std::size_t>) ||
                     (!StandardText<S> &&
                      requires { typename S::string_type; } &&
                      StandardText<typename S::string_type>);

template <typename S>
constexpr S MakeTextTarget(const char* data, std::size_t size) {
  if constexpr (StandardText<S>) {
    return S(data, size);
  } else {
    return S(typename S::string_type(data, size));
  }
}

}  // namespace detail

class Text {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Text() = default;
  // A null C string is the empty text.
  constexpr Text(const char* text) noexcept
      : data_(text), size_(text == nullptr ? 0 : __builtin_strlen(text)) {}
  constexpr Text(const char* data, std::size_t size) noexcept
      : data_(data), size_(size) {}
  template <detail::StandardText S>
  constexpr Text(const S& text) noexcept(
      noexcept(text.data()) && noexcept(text.size()))
      : data_(text.data()), size_(static_cast<std::size_t>(text.size())) {}
  Text(std::nullptr_t) = delete;

  // A copy as a std::string (or a std::filesystem::path), or a
  // std::string_view of the same characters.
  template <detail::TextTarget S>
  constexpr operator S() const {
    return detail::MakeTextTarget<S>(data_, size_);
  }

  constexpr const char* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr std::size_t length() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  constexpr char operator[](std::size_t i) const { return data_[i]; }
  constexpr char front() const { return data_[0]; }
  constexpr char back() const { return data_[size_ - 1]; }

  // The characters from `pos` on, at most `count` of them; `pos` past the
  // end gives the empty text at the end.
  constexpr Text substr(std::size_t pos, std::size_t count = npos) const {
    if (pos > size_) pos = size_;
    if (count > size_ - pos) count = size_ - pos;
    return Text(data_ + pos, count);
  }
  // Where `part` (or `c`) first occurs from `pos` on, npos when it does not.
  constexpr std::size_t find(Text part, std::size_t pos = 0) const {
    if (part.size_ > size_) return npos;
    for (std::size_t i = pos; i + part.size_ <= size_; ++i) {
      if (Text(data_ + i, part.size_).Equals(part)) return i;
    }
    return npos;
  }
  constexpr std::size_t find(char c, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < size_; ++i) {
      if (data_[i] == c) return i;
    }
    return npos;
  }
  // Where `c` last occurs at or before `pos`, npos when it does not.
  constexpr std::size_t rfind(char c, std::size_t pos = npos) const {
    for (std::size_t i = pos < size_ ? pos + 1 : size_; i > 0; --i) {
      if (data_[i - 1] == c) return i - 1;
    }
    return npos;
  }
  constexpr bool starts_with(Text prefix) const {
    return prefix.size_ <= size_ && substr(0, prefix.size_).Equals(prefix);
  }
  constexpr bool ends_with(Text suffix) const {
    return suffix.size_ <= size_ && substr(size_ - suffix.size_).Equals(suffix);
  }
  // Drops the first or last `count` characters, at most all of them.
  constexpr void remove_prefix(std::size_t count) {
    *this = substr(count < size_ ? count : size_);
  }
  constexpr void remove_suffix(std::size_t count) {
    size_ -= count < size_ ? count : size_;
  }
  // Below zero, zero or above zero as this text sorts before, with or after
  // `other`, byte by byte as unsigned char.
  constexpr int compare(Text other) const {
    const std::size_t common = size_ < other.size_ ? size_ : other.size_;
    const int order =
        common == 0 ? 0 : __builtin_memcmp(data_, other.data_, common);
    if (order != 0) return order;
    return size_ < other.size_ ? -1 : size_ > other.size_ ? 1 : 0;
  }

 private:
  constexpr bool Equals(Text other) const {
    return size_ == other.size_ &&
           (size_ == 0 || __builtin_memcmp(data_, other.data_, size_) == 0);
  }

  const char* data_ = "";
  std::size_t size_ = 0;
};

// Characters of its own: the text a test gets back from the harness to keep,
// such as a temporary directory's path. It reads as Text does and converts
// as Text does (to std::string, std::string_view, std::filesystem::path), and
// to Text; + and += append any text to it. Its characters are followed by a
// '\0', for c_str.
class OwnedText {
 public:
  static constexpr std::size_t npos = Text::npos;

  OwnedText() : OwnedText(Text()) {}
  explicit OwnedText(Text text) : data_(Copy(text, 0)), size_(text.size()) {}
  OwnedText(const OwnedText& other) : OwnedText(other.View()) {}
  OwnedText(OwnedText&& other) noexcept
      : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  OwnedText& operator=(OwnedText other) noexcept {
    char* const data = data_;
    const std::size_t size = size_;
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = data;
    other.size_ = size;
    return *this;
  }
  ~OwnedText() { delete[] data_; }

  operator Text() const noexcept { return View(); }
  template <detail::TextTarget S>
  operator S() const {
    return detail::MakeTextTarget<S>(data(), size_);
  }

  const char* data() const noexcept { return data_ == nullptr ? "" : data_; }
  const char* c_str() const { return data(); }
  std::size_t size() const { return size_; }
  std::size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  char operator[](std::size_t i) const { return data()[i]; }
  char front() const { return data()[0]; }
  char back() const { return data()[size_ - 1]; }

  OwnedText substr(std::size_t pos, std::size_t count = npos) const {
    return OwnedText(View().substr(pos, count));
  }
  std::size_t find(Text part, std::size_t pos = 0) const {
    return View().find(part, pos);
  }
  std::size_t find(char c, std::size_t pos = 0) const {
    return View().find(c, pos);
  }
  std::size_t rfind(char c, std::size_t pos = npos) const {
    return View().rfind(c, pos);
  }
  bool starts_with(Text prefix) const { return View().starts_with(prefix); }
  bool ends_with(Text suffix) const { return View().ends_with(suffix); }
  int compare(Text other) const { return View().compare(other); }

  OwnedText& append(Text more) {
    char* const data = Copy(View(), more.size());
    if (!more.empty()) __builtin_memcpy(data + size_, more.data(), more.size());
    delete[] data_;
    data_ = data;
    size_ += more.size();
    return *this;
  }
  OwnedText& operator+=(Text more) { return append(more); }
  OwnedText& operator+=(char c) { return append(Text(&c, 1)); }
  void push_back(char c) { append(Text(&c, 1)); }

  friend OwnedText operator+(OwnedText lhs, Text rhs) {
    lhs.append(rhs);
    return lhs;
  }
  friend OwnedText operator+(Text lhs, const OwnedText& rhs) {
    return OwnedText(lhs).append(rhs);
  }
  friend OwnedText operator+(const OwnedText& lhs, const OwnedText& rhs) {
    return OwnedText(lhs).append(rhs);
  }
  friend OwnedText operator+(OwnedText lhs, char c) {
    lhs += c;
    return lhs;
  }

 private:
  Text View() const noexcept { return Text(data(), size_); }

  // The characters of `text`, room for `extra` more, and a '\0' after them.
  static char* Copy(Text text, std::size_t extra) {
    char* const data = new char[text.size() + extra + 1];
    if (!text.empty()) __builtin_memcpy(data, text.data(), text.size());
    data[text.size() + extra] = '\0';
    return data;
  }

  char* data_;
  std::size_t size_;
};

namespace detail {

template <typename T>
concept HarnessText = std::is_same_v<T, Text> || std::is_same_v<T, OwnedText>;

// Both sides of a comparison with a Text or an OwnedText: any text.
template <typename L, typename R>
concept TextOperands =
    (HarnessText<L> || HarnessText<R>)&&std::is_convertible_v<
        const L&, Text>&& std::is_convertible_v<const R&, Text>;

// Whether both sides convert to Text without throwing, as the standard
// strings do.
template <typename L, typename R>
inline constexpr bool kNothrowTexts =
    std::is_nothrow_convertible_v<const L&, Text>&&
        std::is_nothrow_convertible_v<const R&, Text>;

}  // namespace detail

// Comparisons of texts, byte by byte, with a Text or an OwnedText on either
// side and any text on the other.
template <typename L, typename R>
requires detail::TextOperands<L, R>
constexpr bool operator==(const L& lhs,
                          const R& rhs) noexcept(detail::kNothrowTexts<L, R>) {
  const Text left(lhs);
  const Text right(rhs);
  return left.size() == right.size() && left.compare(right) == 0;
}
template <typename L, typename R>
requires detail::TextOperands<L, R>
constexpr bool operator<(const L& lhs,
                         const R& rhs) noexcept(detail::kNothrowTexts<L, R>) {
  return Text(lhs).compare(Text(rhs)) < 0;
}
template <typename L, typename R>
requires detail::TextOperands<L, R>
constexpr bool operator<=(const L& lhs,
                          const R& rhs) noexcept(detail::kNothrowTexts<L, R>) {
  return Text(lhs).compare(Text(rhs)) <= 0;
}
template <typename L, typename R>
requires detail::TextOperands<L, R>
constexpr bool operator>(const L& lhs,
                         const R& rhs) noexcept(detail::kNothrowTexts<L, R>) {
  return Text(lhs).compare(Text(rhs)) > 0;
}
template <typename L, typename R>
requires detail::TextOperands<L, R>
constexpr bool operator>=(const L& lhs,
                          const R& rhs) noexcept(detail::kNothrowTexts<L, R>) {
  return Text(lhs).compare(Text(rhs)) >= 0;
}

// Writes the characters, as a std::string_view would be written (width and
// fill included).
std::ostream& operator<<(std::ostream& stream, Text text);

namespace detail {

// Appends to a std::string, which the public headers know only by name:
// these are what the templates of the printer call.
void AppendText(std::string& out, Text text);
void AppendChar(std::string& out, char c);
std::size_t TextSize(const std::string& out);

}  // namespace detail

}  // namespace harness

#endif  // HARNESS_TEXT_H_
