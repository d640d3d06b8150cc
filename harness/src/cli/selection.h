// Which names a run takes: those its run pattern selects (every name when
// there is none) and its skip pattern does not. The test runner, the
// benchmark runner and the listing all decide with this one rule.
#ifndef HARNESS_SRC_CLI_SELECTION_H_
#define HARNESS_SRC_CLI_SELECTION_H_

#include <string_view>

#include "pattern.h"

namespace harness::detail {

struct Selection {
  const NameFilter* run = nullptr;   // null selects every name
  const NameFilter* skip = nullptr;  // null skips none

  bool Selects(std::string_view name) const {
    return (run == nullptr || run->Selects(name)) &&
           (skip == nullptr || !skip->Selects(name));
  }
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_CLI_SELECTION_H_
