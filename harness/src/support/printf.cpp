// Two passes of vsnprintf: the first measures, the second writes into a
// string of exactly that size, so no text is ever cut at a buffer's end.
#include "printf.h"

#include <cstdarg>
#include <cstdio>

namespace harness::detail {

std::string Printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(static_cast<std::size_t>(size), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace harness::detail
