// The result lines of a test and its subtests in the text report.
//
// A subtest's result line comes right under its parent's, indented four
// spaces per level, and its children's under its own, in the order they
// started. A parent ends after its children, so the lines are held until the
// registered test that they all belong to ends, and then printed together as
// a tree. Registered tests that run in parallel have trees of their own at
// the same time. A verbose run shows every line; a plain run only the lines of
// tests that failed, each followed by its log (a test whose subtest fails fails
// too, so the failing lines always hang from failing parents).
#ifndef HARNESS_SRC_REPORT_TEST_TREE_H_
#define HARNESS_SRC_REPORT_TEST_TREE_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reporter.h"

namespace harness::detail {

class TestTree {
 public:
  explicit TestTree(bool verbose) : verbose_(verbose) {}

  void Started(const RoutineStart& test);
  // The text to print now: the whole tree once the registered test ends,
  // nothing before.
  std::string Ended(const RoutineEnd& test);
  // The same, handed to `write` in pieces: a registered test's long log
  // goes as it is, uncopied, between its result line and its subtests'.
  void Ended(const RoutineEnd& test,
             const std::function<void(std::string_view)>& write);

  // Of the latest subtest named `name`, which has ended while its registered
  // test runs on: what the tree will print of it, its ended subtests' lines
  // included, and the full names of its parent and of its registered test.
  // Empty names when there is no such subtest.
  struct Held {
    std::string text;
    std::string parent;
    std::string root;
  };
  Held HeldSubtest(std::string_view name) const;

 private:
  struct Node {
    std::string name;
    bool ended = false;
    bool shown = false;
    std::string text;  // the result line, and in a plain run the log
    const Node* parent = nullptr;
    std::vector<const Node*> children;  // in the order they started
  };

  static void Append(const Node& node, std::string& out);
  void Erase(const Node& node);

  const bool verbose_;
  // The one started last among `name`'s nodes that are still held, or null.
  Node* Latest(std::string_view name) const;

  // Looks a name up without making a string of it.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>()(name);
    }
  };

  // The registered tests that are running and their subtests, by full
  // name, in the order they started: the rounds of -test.count of a test
  // that paused to run in parallel are all started before any ends. Their
  // events come a whole round at a time, and the rounds are alike, so each
  // event is taken to be about the latest of its name.
  std::unordered_map<std::string, std::vector<std::unique_ptr<Node>>, NameHash,
                     std::equal_to<>>
      nodes_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_TEST_TREE_H_
