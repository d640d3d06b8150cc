/*
 * Keeps the tree of sections as a flat vector of nodes whose index is the section's id, and moves
 * one cursor through it. Reach finds or adds a node under the cursor, Enter moves the cursor down,
 * Leave moves it up and settles whether the node is done, and EndRun decides on another pass. Done
 * marks and names found outlast a run; the cursor and the progress flags do not.
 */
#include "section_walk.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "standard_streams.h"

namespace harness::detail {

namespace {

// The runner enters only what Reach offered, and leaves in the order it
// entered; anything else would run two paths at once.
[[noreturn]] void Broken(const char* what, int line) {
  WriteError(std::string("testing: internal error: section_walk.cpp:") +
             std::to_string(line) + ": " + what + "\n");
  std::abort();
}

}  // namespace

SectionWalk::SectionWalk(std::string_view top_name) {
  nodes_.emplace_back(std::string(top_name), kTop);
  BeginRun();
}

void SectionWalk::BeginRun() {
  current_ = kTop;
  made_progress_ = false;
  unwinding_ = false;
  top_cut_ = false;
  Node& top = nodes_[Index(kTop)];
  top.entered_inside = false;
  // Name counting starts afresh while by_name stays, so a second "x" is "x#01" again and finds its
  // old id.
  top.names.emplace(top.name);
}

SectionWalk::Reached SectionWalk::Reach(std::string_view requested) {
  const int parent = current_;
  std::string name = nodes_[Index(parent)].names->Next(requested);
  const auto [entry, found] =
      nodes_[Index(parent)].by_name.try_emplace(name, Size());
  // Size() was taken before the node is added, so it equals the index the node is about to get.
  // Adding may move the nodes, hence lookups by index instead of a held reference.
  const int id = entry->second;
  if (found) {
    nodes_.emplace_back(std::move(name), parent);
    nodes_[Index(parent)].children.push_back(id);
  }
  const bool due =
      !nodes_[Index(id)].done && !nodes_[Index(parent)].entered_inside;
  return {id, found, due};
}

void SectionWalk::Enter(int id) {
  Node& node = nodes_[Index(id)];
  if (node.parent != current_ || node.done ||
      nodes_[Index(current_)].entered_inside) {
    Broken("a section entered that is not due", __LINE__);
  }
  nodes_[Index(current_)].entered_inside = true;
  node.entered = true;
  node.entered_inside = false;
  node.names.emplace(node.name);
  current_ = id;
  unwinding_ = false;
  top_cut_ = false;
}

void SectionWalk::Drop(int id) {
  Node& node = nodes_[Index(id)];
  if (!node.done) made_progress_ = true;
  node.done = true;
}

bool SectionWalk::Leave(bool unwinding) {
  if (current_ == kTop) Broken("a section left at the top level", __LINE__);
  Node& node = nodes_[Index(current_)];
  // The innermost section an unwinding leaves is where the end came from;
  // the code after it in those around it did not run.
  const bool cut = unwinding && unwinding_;
  // For `a{b{!} c} d`, b is left first and is done, then a counts as cut and stays open, so the
  // next run can find c.
  node.done = !cut && std::all_of(node.children.begin(), node.children.end(),
                                  [this](int child) { return Done(child); });
  if (node.done) made_progress_ = true;
  unwinding_ = unwinding;
  current_ = node.parent;
  if (current_ == kTop) top_cut_ = unwinding;
  return node.done;
}

bool SectionWalk::EndRun() {
  while (current_ != kTop) Leave(/*unwinding=*/false);
  const bool any_left =
      top_cut_ || std::any_of(nodes_.begin() + 1, nodes_.end(),
                              [](const Node& node) { return !node.done; });
  // Without progress the loop would never end, even with sections left.
  if (!any_left || !made_progress_) return false;
  BeginRun();
  return true;
}

void SectionWalk::DropAll() {
  for (std::size_t i = 1; i < nodes_.size(); ++i) nodes_[i].done = true;
}

}  // namespace harness::detail
