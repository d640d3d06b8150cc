// White space off both ends of a piece of text.
#ifndef HARNESS_SRC_SUPPORT_TRIM_H_
#define HARNESS_SRC_SUPPORT_TRIM_H_

#include <string_view>

namespace harness::detail {

// `text` without the white space (space, \t, \n, \r, \v, \f) at its start and
// end; empty when it holds nothing else. The locale plays no part.
std::string_view Trim(std::string_view text);

}  // namespace harness::detail

#endif  // HARNESS_SRC_SUPPORT_TRIM_H_
