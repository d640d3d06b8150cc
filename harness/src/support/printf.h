// printf-style formatting into a std::string, for the report lines and
// figures whose layout is given as printf widths and precisions.
#ifndef HARNESS_SRC_SUPPORT_PRINTF_H_
#define HARNESS_SRC_SUPPORT_PRINTF_H_

#include <string>

namespace harness::detail {

// What std::snprintf would write for `format` and the arguments, whatever its
// length. The compiler checks the arguments against `format`.
[[gnu::format(printf, 1, 2)]] std::string Printf(const char* format, ...);

}  // namespace harness::detail

#endif  // HARNESS_SRC_SUPPORT_PRINTF_H_
