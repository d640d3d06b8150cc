// Tests for the walk over a test's sections: which path each run of the
// body enters, in what order the sections are found, and when the runs stop.
#include "section_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {
namespace {

// A body, written as the sections it reaches: `a{b c} d` reaches a, and
// inside it b and c, then d; '' is a section with an empty name. `!` ends
// the run where it stands, as Fatal does. A section written `-a` is left out
// by the selection, which the runner tells as soon as it is found, and `2:a`
// is reached only in the second run.
struct Shape {
  std::string name;
  bool stop = false;
  bool dropped = false;
  int only_in_run = 0;  // 0 for every run
  std::vector<Shape> inside;
};

std::vector<Shape> ParseShapes(std::string_view& text) {
  std::vector<Shape> shapes;
  for (;;) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty() || text.front() == '}') return shapes;
    Shape shape;
    if (text.front() == '!') {
      shape.stop = true;
      text.remove_prefix(1);
      shapes.push_back(shape);
      continue;
    }
    if (text.front() == '-') {
      shape.dropped = true;
      text.remove_prefix(1);
    }
    if (text.size() > 1 && text[1] == ':') {
      shape.only_in_run = text.front() - '0';
      text.remove_prefix(2);
    }
    if (text.starts_with("''")) {
      text.remove_prefix(2);
    } else {
      while (!text.empty() && text.front() != ' ' && text.front() != '{' &&
             text.front() != '}') {
        shape.name.push_back(text.front());
        text.remove_prefix(1);
      }
    }
    if (!text.empty() && text.front() == '{') {
      text.remove_prefix(1);
      shape.inside = ParseShapes(text);
      text.remove_prefix(1);  // '}'
    }
    shapes.push_back(std::move(shape));
  }
}

struct EndOfRun {};

// Runs the body as the runner does: every section it reaches goes to the
// walk, and the due ones are entered (or dropped).
class Body {
 public:
  Body(SectionWalk& walk, int run) : walk_(walk), run_(run) {}

  void Visit(const std::vector<Shape>& shapes) {
    for (const Shape& shape : shapes) {
      if (shape.stop) throw EndOfRun{};
      if (shape.only_in_run != 0 && shape.only_in_run != run_) continue;
      const SectionWalk::Reached reached = walk_.Reach(shape.name);
      if (reached.found) found_.push_back(Relative(reached.id));
      if (reached.found && shape.dropped) {
        walk_.Drop(reached.id);
        continue;
      }
      if (!reached.due) continue;
      walk_.Enter(reached.id);
      path_ = Relative(reached.id);
      try {
        Visit(shape.inside);
      } catch (const EndOfRun&) {
        walk_.Leave(/*unwinding=*/true);
        throw;
      }
      walk_.Leave(/*unwinding=*/false);
    }
  }

  std::string Relative(int id) const {
    return walk_.Name(id).substr(walk_.Name(SectionWalk::kTop).size() + 1);
  }
  const std::string& path() const { return path_; }
  std::vector<std::string>& found() { return found_; }

 private:
  SectionWalk& walk_;
  const int run_;
  std::string path_;  // the innermost section entered last
  std::vector<std::string> found_;
};

TEST(SectionWalkTest, PathsOfEachRun) {
  struct Case {
    std::string_view body;
    // The innermost section each run entered, in the order of the runs.
    std::vector<std::string> paths;
    // Every section, in the order found.
    std::vector<std::string> found;
    // The sections not done when the runs stopped.
    std::vector<std::string> left = {};
  };
  const Case cases[] = {
      {"", {""}, {}},
      {"a b c", {"a", "b", "c"}, {"a", "b", "c"}},
      {"a{b{c d} e} f",
       {"a/b/c", "a/b/d", "a/e", "f"},
       {"a", "a/b", "a/b/c", "a/b/d", "a/e", "f"}},
      // Names repeated in one entry of their parent, as a loop gives them.
      {"x x x", {"x", "x#01", "x#02"}, {"x", "x#01", "x#02"}},
      {"'' ''", {"#00", "#01"}, {"#00", "#01"}},
      {"x{y y} x{y}",
       {"x/y", "x/y#01", "x#01/y"},
       {"x", "x/y", "x/y#01", "x#01", "x#01/y"}},
      // The same name in two parents names two sections.
      {"a{x} b{x}", {"a/x", "b/x"}, {"a", "a/x", "b", "b/x"}},
      // A run that ends inside a section is followed by one that looks for
      // the sections after it; an end in the code of a section or of the
      // top level keeps the sections after it in that code from being found.
      {"a{!} b", {"a", "b"}, {"a", "b"}},
      {"a{!}", {"a", ""}, {"a"}},
      {"a{b{!} c} d", {"a/b", "a/c", "d"}, {"a", "a/b", "a/c", "d"}},
      {"a{b ! c} d", {"a/b", "d"}, {"a", "a/b", "d"}},
      {"a{b c ! d}", {"a/b", "a/c", ""}, {"a", "a/b", "a/c"}},
      {"a b ! c", {"a", "b"}, {"a", "b"}},
      // Sections the selection leaves out are done without a run.
      {"-a b{-c d} -e", {"b/d"}, {"a", "b", "b/c", "b/d", "e"}},
      {"-a -b", {""}, {"a", "b"}},
      // A body that reaches other sections than before: a section found in
      // the first run and never reached again stops the runs.
      {"a{b 1:c}", {"a/b", "a"}, {"a", "a/b", "a/c"}, {"a", "a/c"}},
      {"a 1:b c", {"a", "c", ""}, {"a", "b", "c"}, {"b"}},
      // Found later on, in the run that reaches it.
      {"a{b 2:c}", {"a/b"}, {"a", "a/b"}},
      {"a 2:b c", {"a", "b", "c"}, {"a", "c", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string_view text = c.body;
    const std::vector<Shape> shapes = ParseShapes(text);
    ASSERT_TRUE(text.empty()) << "unparsed: " << text;
    SectionWalk walk("TestT");
    std::vector<std::string> paths;
    std::vector<std::string> found;
    for (int run = 1; run <= 20; ++run) {
      Body body(walk, run);
      try {
        body.Visit(shapes);
      } catch (const EndOfRun&) {
      }
      paths.push_back(body.path());
      found.insert(found.end(), body.found().begin(), body.found().end());
      EXPECT_EQ(walk.Current(), SectionWalk::kTop);
      if (!walk.EndRun()) break;
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(found, c.found);
    std::vector<std::string> left;
    for (int id = 1; id < walk.Size(); ++id) {
      if (!walk.Done(id)) left.push_back(walk.Name(id).substr(6));
    }
    EXPECT_EQ(left, c.left);
  }
}

TEST(SectionWalkTest, ParentsAndNames) {
  SectionWalk walk("TestT/sub");
  const SectionWalk::Reached outer = walk.Reach("given a parser");
  ASSERT_TRUE(outer.found && outer.due);
  walk.Enter(outer.id);
  const SectionWalk::Reached inner = walk.Reach("when\tfed");
  EXPECT_EQ(walk.Name(outer.id), "TestT/sub/given_a_parser");
  EXPECT_EQ(walk.Name(inner.id), "TestT/sub/given_a_parser/when_fed");
  EXPECT_EQ(walk.Parent(inner.id), outer.id);
  EXPECT_EQ(walk.Parent(outer.id), SectionWalk::kTop);
  EXPECT_FALSE(walk.Entered(inner.id));
}

TEST(SectionWalkTest, DropAllEndsTheRuns) {
  SectionWalk walk("TestT");
  const int a = walk.Reach("a").id;
  walk.Enter(a);
  walk.Leave(/*unwinding=*/false);
  EXPECT_FALSE(walk.Reach("b").due);
  walk.DropAll();
  EXPECT_FALSE(walk.EndRun());
}

}  // namespace
}  // namespace harness::detail
