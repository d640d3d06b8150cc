#include "test_tree.h"

#include <utility>

#include "result_line.h"

namespace harness::detail {

void TestTree::Started(const RoutineStart& test) {
  auto node = std::make_unique<Node>();
  node->name = test.name;
  if (const auto parent = nodes_.find(std::string(test.parent));
      parent != nodes_.end()) {
    parent->second->children.push_back(node.get());
  }
  nodes_[std::string(test.name)] = std::move(node);
}

std::string TestTree::Ended(const RoutineEnd& test) {
  const auto found = nodes_.find(std::string(test.name));
  if (found == nodes_.end()) return {};
  Node& node = *found->second;
  node.ended = true;
  node.shown = verbose_ || test.outcome == Outcome::kFail;
  if (node.shown) {
    std::string text =
        FormatResultLine(StatusWord(test.outcome), test.name, test.elapsed);
    if (!verbose_) text += test.log;
    node.text = Indent(text, test.depth);
  }
  if (test.depth > 0) return {};
  std::string out;
  Append(node, out);
  Erase(node);
  return out;
}

void TestTree::Erase(const Node& node) {
  for (const Node* child : node.children) Erase(*child);
  const std::string name = node.name;  // erasing destroys the node
  nodes_.erase(name);
}

void TestTree::Append(const Node& node, std::string& out) {
  if (!node.ended || !node.shown) return;
  out += node.text;
  for (const Node* child : node.children) Append(*child, out);
}

}  // namespace harness::detail
