// -test.labels: which labels a test or benchmark must carry to run.
//
// An expression is labels joined by '&' (and), '|' (or) and '!' (not), with
// parentheses; '!' binds tightest, then '&', then '|', and white space
// between the parts is ignored:
//   slow            carries "slow"
//   slow&!network   carries "slow" and not "network"
//   !(a|b)&c        carries "c" and neither "a" nor "b"
// A label is a run of letters, digits and "_.:-", as in harness::Labels.
#ifndef HARNESS_SRC_CLI_LABEL_EXPRESSION_H_
#define HARNESS_SRC_CLI_LABEL_EXPRESSION_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/text.h"

namespace harness::detail {

// Whether `text` is a label: a non-empty run of letters, digits and "_.:-".
bool IsLabel(std::string_view text);

class LabelExpression {
 public:
  // The expression `text` reads as, or none after setting `error` to why it
  // does not read (one line, naming the place, no line feed).
  static std::optional<LabelExpression> Parse(std::string_view text,
                                              std::string& error);

  // Whether an entry with `labels` satisfies the expression.
  bool Matches(std::span<const std::string_view> labels) const;
  bool Matches(std::span<const Text> labels) const;

 private:
  enum class Kind { kLabel, kNot, kAnd, kOr };
  struct Node {
    Kind kind;
    std::string label;  // kLabel
    int left = -1;      // operand of kNot; left operand of kAnd and kOr
    int right = -1;     // right operand of kAnd and kOr
  };
  class Parser;

  template <typename Label>
  bool Evaluate(int node, std::span<const Label> labels) const;

  std::vector<Node> nodes_;
  int root_ = -1;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_CLI_LABEL_EXPRESSION_H_
