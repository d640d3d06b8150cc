// The last part of a path, as the reports name the file of a log call.
#ifndef HARNESS_SRC_SUPPORT_BASE_NAME_H_
#define HARNESS_SRC_SUPPORT_BASE_NAME_H_

#include <string_view>

namespace harness::detail {

// What follows the last '/' of `path`, or all of `path` when it has none;
// empty when `path` ends with '/'. A view into `path`.
std::string_view BaseName(std::string_view path);

}  // namespace harness::detail

#endif  // HARNESS_SRC_SUPPORT_BASE_NAME_H_
