// Which names a run takes: those its run pattern selects (every name when
// there is none) and its skip pattern does not. The test runner, the
// benchmark runner and the listing all decide with this one rule, for
// registered names and for the full names of subtests and sub-benchmarks
// alike.
//
// Element k of a pattern's alternative is matched against level k of a name
// (pattern.h). The run pattern selects a name that it matches in part, so
// that -test.run=TestParse/empty runs TestParse, which then runs only the
// children that match "empty". The skip pattern skips only what it matches
// whole, so that -test.skip=TestParse/empty skips just those children.
#ifndef HARNESS_SRC_CLI_SELECTION_H_
#define HARNESS_SRC_CLI_SELECTION_H_

#include <span>
#include <string_view>

#include "label_expression.h"
#include "pattern.h"

namespace harness::detail {

struct Selection {
  const NameFilter* run = nullptr;   // null selects every name
  const NameFilter* skip = nullptr;  // null skips none
  // Null takes every registered entry; subtests are not labelled.
  const LabelExpression* labels = nullptr;

  // Whether the name whose levels are `levels` (pattern.h) runs.
  bool Selects(std::span<const std::string_view> levels) const {
    return (run == nullptr || run->Match(levels) != NameMatch::kNone) &&
           (skip == nullptr || skip->Match(levels) != NameMatch::kWhole);
  }
  // Whether the registered name `name` runs.
  bool Selects(std::string_view name) const { return Selects({&name, 1}); }
  // Whether the registered entry `name`, labelled `entry_labels`, runs.
  bool SelectsEntry(std::string_view name,
                    std::span<const std::string_view> entry_labels) const {
    return Selects(name) &&
           (labels == nullptr || labels->Matches(entry_labels));
  }
  bool SelectsEntry(std::string_view name,
                    std::span<const Text> entry_labels) const {
    return Selects(name) &&
           (labels == nullptr || labels->Matches(entry_labels));
  }
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_CLI_SELECTION_H_
