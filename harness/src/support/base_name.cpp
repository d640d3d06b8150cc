/*
 * Narrows the caller's view past its last slash, so nothing is copied.
 */
#include "base_name.h"

namespace harness::detail {

std::string_view BaseName(std::string_view path) {
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  return path;
}

}  // namespace harness::detail
