/*
 * Shrinks greedily: each candidate is the best input so far less one span, and replaces it only if
 * `fails` accepts it.
 */
#include "minimise.h"

#include <cstddef>

namespace harness::detail {

std::string MinimiseInput(
    std::string input, const std::function<bool(std::string_view)>& fails,
    const std::function<bool()>& stop,
    const std::function<void(std::string_view)>& accepted) {
  bool shrunk = true;
  while (shrunk && !input.empty()) {
    shrunk = false;
    // The first span is the whole input, so the empty string is tried first; five bytes give spans
    // 5, 2 and 1.
    for (std::size_t span = input.size(); span > 0; span /= 2) {
      std::size_t at = 0;
      while (at < input.size()) {
        if (stop()) return input;
        std::string candidate = input;
        candidate.erase(at, span);
        if (fails(candidate)) {
          input = std::move(candidate);
          shrunk = true;
          if (accepted) accepted(input);
          // The bytes that moved into `at` are tried next.
        } else {
          at += span;
        }
      }
    }
  }
  return input;
}

}  // namespace harness::detail
