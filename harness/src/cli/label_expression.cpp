/*
 * Turns an expression over labels into a flat vector of nodes and evaluates that against the
 * labels of an entry. The parser's descent appends nodes and hands back their indexes, so operands
 * are stored before the operator that refers to them, and the index Or returns last becomes the
 * root. The first error stops the loops, and the partly built expression is then dropped in favour
 * of nullopt. Evaluation recurses from the root down to the label nodes.
 */
#include "label_expression.h"

#include <algorithm>
#include <utility>

#include "quote.h"

namespace harness::detail {

namespace {

bool IsLabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '.' || c == ':' || c == '-';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool IsLabel(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsLabelChar);
}

// A recursive descent over the grammar
//   or  := and ('|' and)*
//   and := not ('&' not)*
//   not := '!' not | '(' or ')' | label
class LabelExpression::Parser {
 public:
  Parser(std::string_view text, LabelExpression& out)
      : text_(text), out_(out) {}

  bool Parse(std::string& error) {
    out_.root_ = Or();
    // Or stops at the first character it cannot use, so whatever is left is an error: "slow)"
    // stops at offset 4.
    if (error_.empty() && Peek() != '\0') Fail("expected '&', '|' or the end");
    error = error_;
    return error_.empty();
  }

 private:
  char Peek() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }

  void Fail(std::string_view what) {
    if (!error_.empty()) return;
    error_ = std::string(what) + " at offset " + std::to_string(at_);
    if (at_ < text_.size()) error_ += ", before " + Quote(text_.substr(at_));
  }

  int Add(Kind kind, int left, int right, std::string label = {}) {
    // Nodes refer to each other by index because push_back may move them, which would leave
    // pointers dangling.
    out_.nodes_.push_back({kind, std::move(label), left, right});
    return static_cast<int>(out_.nodes_.size()) - 1;
  }

  int Or() {
    int left = And();
    while (error_.empty() && Peek() == '|') {
      ++at_;
      // Groups to the left: "a|b|c" stores a, b, kOr(0, 1), c, kOr(2, 3).
      left = Add(Kind::kOr, left, And());
    }
    return left;
  }

  int And() {
    int left = Not();
    while (error_.empty() && Peek() == '&') {
      ++at_;
      left = Add(Kind::kAnd, left, Not());
    }
    return left;
  }

  int Not() {
    const char c = Peek();
    if (c == '!') {
      ++at_;
      // The operand is another Not, not an And, so "!a&b" negates just a.
      return Add(Kind::kNot, Not(), -1);
    }
    if (c == '(') {
      ++at_;
      const int inner = Or();
      if (error_.empty() && Peek() != ')') Fail("expected ')'");
      ++at_;
      return inner;
    }
    // Peek has already skipped blanks, and a blank inside the run ends the label.
    const std::size_t start = at_;
    while (at_ < text_.size() && IsLabelChar(text_[at_])) ++at_;
    if (at_ == start) {
      Fail("expected a label, '!' or '('");
      return -1;
    }
    return Add(Kind::kLabel, -1, -1,
               std::string(text_.substr(start, at_ - start)));
  }

  std::string_view text_;
  LabelExpression& out_;
  std::size_t at_ = 0;
  std::string error_;
};

std::optional<LabelExpression> LabelExpression::Parse(std::string_view text,
                                                      std::string& error) {
  LabelExpression expression;
  Parser parser(text, expression);
  if (!parser.Parse(error)) return std::nullopt;
  return expression;
}

bool LabelExpression::Matches(std::span<const std::string_view> labels) const {
  return Evaluate(root_, labels);
}

bool LabelExpression::Matches(std::span<const Text> labels) const {
  return Evaluate(root_, labels);
}

template <typename Label>
bool LabelExpression::Evaluate(int index, std::span<const Label> labels) const {
  const Node& node = nodes_[static_cast<std::size_t>(index)];
  switch (node.kind) {
    case Kind::kLabel:
      // Compares whole labels; an entry without labels gives false here, hence true for "!slow".
      return std::find(labels.begin(), labels.end(), node.label) !=
             labels.end();
    case Kind::kNot:
      return !Evaluate(node.left, labels);
    case Kind::kAnd:
      return Evaluate(node.left, labels) && Evaluate(node.right, labels);
    case Kind::kOr:
      return Evaluate(node.left, labels) || Evaluate(node.right, labels);
  }
  return false;
}

}  // namespace harness::detail
