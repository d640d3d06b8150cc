// Tests for the tree of result lines: order, indentation and what a plain
// run leaves out.
#include "test_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

namespace harness::detail {
namespace {

// A registered test whose children end in their own ways, as a run reports
// it: P starts a, which starts x; then b, whose name holds a slash; then c.
// Returns what the tree prints at each end, joined.
std::string RunTree(bool verbose) {
  TestTree tree(verbose);
  std::string out;
  const auto start = [&](std::string_view name, std::string_view parent,
                         int depth) {
    tree.Started({.name = name, .procs = 1, .parent = parent, .depth = depth});
  };
  const auto end = [&](std::string_view name, Outcome outcome, int depth,
                       std::string_view log) {
    out += tree.Ended({.name = name,
                       .procs = 1,
                       .outcome = outcome,
                       .elapsed = std::chrono::nanoseconds(0),
                       .log = log,
                       .depth = depth});
    if (depth > 0) out += "|";  // nothing may come before the parent ends
  };
  start("P", "", 0);
  start("P/a", "P", 1);
  start("P/a/x", "P/a", 2);
  end("P/a/x", Outcome::kFail, 2, "    t.cpp:3: x failed\n        detail\n");
  end("P/a", Outcome::kFail, 1, "    t.cpp:2: in a\n");
  start("P/b/c", "P", 1);
  end("P/b/c", Outcome::kPass, 1, "    t.cpp:4: b passed\n");
  start("P/s", "P", 1);
  end("P/s", Outcome::kSkip, 1, "    t.cpp:5: skipped\n");
  end("P", Outcome::kFail, 0, "    t.cpp:1: in P\n");
  return out;
}

TEST(TestTreeTest, VerbosePrintsEveryLineUnderItsParentOnceTheTestEnds) {
  EXPECT_EQ(RunTree(/*verbose=*/true),
            "||||"
            "--- FAIL: P (0.00s)\n"
            "    --- FAIL: P/a (0.00s)\n"
            "        --- FAIL: P/a/x (0.00s)\n"
            "    --- PASS: P/b/c (0.00s)\n"
            "    --- SKIP: P/s (0.00s)\n");
}

TEST(TestTreeTest, PlainPrintsOnlyFailuresEachFollowedByItsLog) {
  EXPECT_EQ(RunTree(/*verbose=*/false),
            "||||"
            "--- FAIL: P (0.00s)\n"
            "    t.cpp:1: in P\n"
            "    --- FAIL: P/a (0.00s)\n"
            "        t.cpp:2: in a\n"
            "        --- FAIL: P/a/x (0.00s)\n"
            "            t.cpp:3: x failed\n"
            "                detail\n");
}

TEST(TestTreeTest, EachRegisteredTestStartsAFreshTree) {
  TestTree tree(/*verbose=*/true);
  for (int round = 0; round < 2; ++round) {
    tree.Started({.name = "P", .procs = 1, .parent = "", .depth = 0});
    tree.Started({.name = "P/a", .procs = 1, .parent = "P", .depth = 1});
    EXPECT_EQ(tree.Ended({.name = "P/a",
                          .procs = 1,
                          .outcome = Outcome::kPass,
                          .elapsed = {},
                          .log = "",
                          .depth = 1}),
              "");
    EXPECT_EQ(tree.Ended({.name = "P",
                          .procs = 1,
                          .outcome = Outcome::kPass,
                          .elapsed = {},
                          .log = "",
                          .depth = 0}),
              "--- PASS: P (0.00s)\n    --- PASS: P/a (0.00s)\n");
  }
}

TEST(TestTreeTest, RoundsStartedBeforeEitherEndsEachPrintTheirLines) {
  // Two rounds of a test that paused: both start, then each runs whole.
  TestTree tree(/*verbose=*/true);
  const auto start = [&](std::string_view name, std::string_view parent,
                         int depth) {
    tree.Started({.name = name, .procs = 1, .parent = parent, .depth = depth});
  };
  const auto end = [&](std::string_view name, Outcome outcome, int depth) {
    return tree.Ended({.name = name,
                       .procs = 1,
                       .outcome = outcome,
                       .elapsed = {},
                       .log = "",
                       .depth = depth});
  };
  start("P", "", 0);
  start("P", "", 0);
  for (Outcome outcome : {Outcome::kPass, Outcome::kFail}) {
    start("P/a", "P", 1);
    EXPECT_EQ(end("P/a", outcome, 1), "");
    const std::string word = outcome == Outcome::kPass ? "PASS" : "FAIL";
    EXPECT_EQ(end("P", outcome, 0), "--- " + word + ": P (0.00s)\n    --- " +
                                        word + ": P/a (0.00s)\n");
  }
  EXPECT_EQ(end("P", Outcome::kPass, 0), "");
}

// What the tree holds of a subtest that ended while its registered test
// runs on: the lines it will print, with its ended children's, its parent
// and its registered test; nothing of a passed one in a plain run, nor of a
// registered test, nor of one not started.
TEST(TestTreeTest, HoldsWhatEndedSubtestsWillPrint) {
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "plain");
    TestTree tree(verbose);
    const auto start = [&](std::string_view name, std::string_view parent,
                           int depth) {
      tree.Started(
          {.name = name, .procs = 1, .parent = parent, .depth = depth});
    };
    const auto end = [&](std::string_view name, Outcome outcome, int depth,
                         std::string_view log) {
      EXPECT_EQ(tree.Ended({.name = name,
                            .procs = 1,
                            .outcome = outcome,
                            .elapsed = std::chrono::nanoseconds(0),
                            .log = log,
                            .depth = depth}),
                "");
    };
    start("P", "", 0);
    start("P/a", "P", 1);
    start("P/a/x", "P/a", 2);
    end("P/a/x", Outcome::kFail, 2, "    t.cpp:3: x failed\n");
    start("P/a/y", "P/a", 2);
    end("P/a/y", Outcome::kPass, 2, "");
    end("P/a", Outcome::kFail, 1, "    t.cpp:2: in a\n");
    start("P/b", "P", 1);
    end("P/b", Outcome::kPass, 1, "");
    const TestTree::Held a = tree.HeldSubtest("P/a");
    EXPECT_EQ(a.parent, "P");
    EXPECT_EQ(a.root, "P");
    EXPECT_EQ(a.text, verbose ? "    --- FAIL: P/a (0.00s)\n"
                                "        --- FAIL: P/a/x (0.00s)\n"
                                "        --- PASS: P/a/y (0.00s)\n"
                              : "    --- FAIL: P/a (0.00s)\n"
                                "        t.cpp:2: in a\n"
                                "        --- FAIL: P/a/x (0.00s)\n"
                                "            t.cpp:3: x failed\n");
    const TestTree::Held x = tree.HeldSubtest("P/a/x");
    EXPECT_EQ(x.parent, "P/a");
    EXPECT_EQ(x.root, "P");
    EXPECT_EQ(tree.HeldSubtest("P/b").text,
              verbose ? "    --- PASS: P/b (0.00s)\n" : "");
    EXPECT_EQ(tree.HeldSubtest("P").parent, "");
    EXPECT_EQ(tree.HeldSubtest("P/c").parent, "");
  }
}

}  // namespace
}  // namespace harness::detail
