// Which sections each run of a test's body enters (HARNESS_SECTION).
//
// A test written with sections runs its body again, from the top, for each
// leaf section, and each run enters one path of nested sections. The body
// names a section only when it reaches it, so the walk learns the tree as
// the runs go. A run enters at each level the first section it reaches that
// is not done yet, unless it entered a section beside it already; the others
// it reaches are found, and wait for a later run. A section is done once it
// was left with every section found inside it done, or when it was dropped
// without running (the selection leaves it out).
//
// A run that ends inside a section (Fatal, an exception) skips the rest of
// the code around it, where more sections may wait to be found: the
// section the end came from is done as if left, and the sections around it
// are not, nor is the top level, so another run comes to look past it.
// Another run is due while something is not done and the last run made at
// least one section done: a run that made none would be followed by the
// same run for ever (the body reached other sections than before, or ended
// before the one it was to enter), so the walk stops there, and the
// sections left are for the runner to name.
//
// A section is known by its full name, which comes from the name the body
// gives, by the rule of subtests (subtest_name.h) among the sections reached
// in the same entry of its parent: a loop that reaches "x" three times
// reaches "x", "x#01" and "x#02", the same three in every run.
#ifndef HARNESS_SRC_RUN_SECTION_WALK_H_
#define HARNESS_SRC_RUN_SECTION_WALK_H_

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "subtest_name.h"

namespace harness::detail {

class SectionWalk {
 public:
  // The body's own level, outside every section, which is never done.
  static constexpr int kTop = 0;

  // `top_name` is the test's full name, which the sections' names start with.
  // The first run has begun.
  explicit SectionWalk(std::string_view top_name);

  struct Reached {
    int id;      // the section's, one more than the last found when new
    bool found;  // it was not reached before
    bool due;    // the run is to enter it, unless it Drops it instead
  };
  // The body reached the section `requested` inside the innermost section
  // entered, or at its top level.
  Reached Reach(std::string_view requested);
  // Enters a section that Reach said is due.
  void Enter(int id);
  // Marks a section that was never entered done without running it, at any
  // time.
  void Drop(int id);
  // Leaves the innermost section entered, `unwinding` when the run is
  // ending inside it; returns whether it is done.
  bool Leave(bool unwinding);

  // Ends the run, leaving the sections still entered; returns whether
  // another is due, and if so begins it.
  bool EndRun();
  // Marks every section done, so that no run is due any more.
  void DropAll();

  // The innermost section entered in this run, or kTop.
  int Current() const { return current_; }
  // The section that `id` was found in, or kTop.
  int Parent(int id) const { return nodes_[Index(id)].parent; }
  // The full name: "<top name>/<name>" for a section found at the top
  // level, the top name for kTop.
  const std::string& Name(int id) const { return nodes_[Index(id)].name; }
  bool Done(int id) const { return nodes_[Index(id)].done; }
  // Whether it was entered in any run so far.
  bool Entered(int id) const { return nodes_[Index(id)].entered; }
  // The number of ids given, kTop's included: the sections are 1 to
  // Size() - 1, each found after the section it is in.
  int Size() const { return static_cast<int>(nodes_.size()); }

 private:
  struct Node {
    Node(std::string full_name, int parent_id)
        : name(std::move(full_name)), parent(parent_id) {}
    std::string name;
    int parent;
    bool done = false;
    bool entered = false;
    // Whether a section inside it was entered in this entry of it.
    bool entered_inside = false;
    std::vector<int> children;
    // The names given to what it reached in this entry of it.
    std::optional<ChildNames> names;
    std::unordered_map<std::string, int> by_name;
  };

  static std::size_t Index(int id) { return static_cast<std::size_t>(id); }
  void BeginRun();

  std::vector<Node> nodes_;
  int current_ = kTop;
  bool made_progress_ = false;  // a section was made done in this run
  // Whether the last section left was left by an unwinding, which then
  // leaves the sections around it, and the top level, cut short.
  bool unwinding_ = false;
  bool top_cut_ = false;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_SECTION_WALK_H_
