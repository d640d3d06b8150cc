// Reading UTF-8 one sequence at a time, for the code that must show any
// bytes faithfully: the quoting of error messages and the JSON report.
#ifndef HARNESS_SRC_UTF8_H_
#define HARNESS_SRC_UTF8_H_

#include <cstddef>
#include <string_view>

namespace harness::detail {

struct Utf8Sequence {
  char32_t code_point = 0;
  std::size_t length = 0;  // 0 when no well-formed sequence starts there
};

// The well-formed sequence at the start of `text`, which is not empty. The
// ranges are those of the Unicode Standard's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF.
Utf8Sequence DecodeUtf8(std::string_view text);

}  // namespace harness::detail

#endif  // HARNESS_SRC_UTF8_H_
