/*
 * Hangs a node for each started test under its parent, fills in the node's text when the test
 * ends, and writes and erases the whole tree when a test of depth 0 ends. The map owns the nodes,
 * while the links between parents and children are plain pointers. A parent must be started before
 * its children, or they are not linked to it.
 */
#include "test_tree.h"

#include <utility>

#include "result_line.h"

namespace harness::detail {

TestTree::Node* TestTree::Latest(std::string_view name) const {
  const auto found = nodes_.find(name);
  return found == nodes_.end() || found->second.empty()
             ? nullptr
             : found->second.back().get();
}

void TestTree::Started(const RoutineStart& test) {
  auto node = std::make_unique<Node>();
  node->name = test.name;
  // A registered test's empty parent name finds no node, which makes it the root of a tree.
  if (Node* parent = Latest(test.parent); parent != nullptr) {
    parent->children.push_back(node.get());
    node->parent = parent;
  }
  auto same_name = nodes_.find(test.name);
  if (same_name == nodes_.end()) {
    same_name = nodes_.try_emplace(std::string(test.name)).first;
  }
  // Moving the pointer leaves the node where it is, so the parent's link to it stays good.
  same_name->second.push_back(std::move(node));
}

std::string TestTree::Ended(const RoutineEnd& test) {
  std::string out;
  Ended(test, [&out](std::string_view piece) { out += piece; });
  return out;
}

void TestTree::Ended(const RoutineEnd& test,
                     const std::function<void(std::string_view)>& write) {
  Node* const found = Latest(test.name);
  if (found == nullptr) return;
  Node& node = *found;
  node.ended = true;
  node.shown = verbose_ || test.outcome == Outcome::kFail;
  // A registered test's log shorter than this goes out in one piece with
  // its lines; a longer one on its own, which is not worth copying.
  constexpr std::size_t kLogOnItsOwn = 64 * 1024;
  // A subtest's log is copied whatever its length, as it must be indented and held beyond this
  // call.
  const bool log_on_its_own = test.depth == 0 && node.shown && !verbose_ &&
                              test.log.size() >= kLogOnItsOwn;
  if (node.shown) {
    std::string text =
        FormatResultLine(StatusWord(test.outcome), test.name, test.elapsed);
    if (!verbose_ && !log_on_its_own) text += test.log;
    node.text = Indent(text, test.depth);
  }
  if (test.depth > 0) return;
  if (log_on_its_own) {
    write(node.text);
    write(test.log);
    std::string out;
    // The node's own text is already written, so only its children are appended.
    for (const Node* child : node.children) Append(*child, out);
    if (!out.empty()) write(out);
  } else {
    std::string out;
    Append(node, out);
    if (!out.empty()) write(out);
  }
  Erase(node);
}

TestTree::Held TestTree::HeldSubtest(std::string_view name) const {
  const Node* const node = Latest(name);
  if (node == nullptr || node->parent == nullptr) return {};
  Held held;
  // The text stays empty if the subtest has not ended or is not shown, but the names are still
  // filled in.
  Append(*node, held.text);
  held.parent = node->parent->name;
  const Node* root = node->parent;
  while (root->parent != nullptr) root = root->parent;
  held.root = root->name;
  return held;
}

void TestTree::Erase(const Node& node) {
  // Children go first, while `node` still holds the list of them; after the erase_if below, `node`
  // no longer exists.
  for (const Node* child : node.children) Erase(*child);
  const auto found = nodes_.find(node.name);
  std::vector<std::unique_ptr<Node>>& same_name = found->second;
  std::erase_if(same_name, [&node](const std::unique_ptr<Node>& held) {
    return held.get() == &node;
  });
  if (same_name.empty()) nodes_.erase(found);
}

void TestTree::Append(const Node& node, std::string& out) {
  // This leaves out the whole subtree, even a child that is itself shown.
  if (!node.ended || !node.shown) return;
  out += node.text;
  for (const Node* child : node.children) Append(*child, out);
}

}  // namespace harness::detail
