// Tests written with sections that re-run the body, for the process tests to
// hold each path, its report and its failures to their exact form: nested
// sections, sections in a loop, paths that fail, end early and throw,
// sections and subtests inside each other, what each run holds, and the
// mistakes the harness reports.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"

HARNESS_PACKAGE("orvane/tests/sections");

namespace {

void Leaf(harness::TestContext& t) { t.Log("leaf", t.Name()); }

}  // namespace

// readme-begin sections
HARNESS_TEST_CASE(TestTokens, "A list takes tokens") {
  std::vector<std::string> tokens;  // empty again in every run
  t.Log("set up with", tokens.size(), "tokens");
  HARNESS_SECTION(t, "given one token") {
    tokens.push_back("a");
    HARNESS_SECTION(t, "when another is added") {
      tokens.push_back("b");
      HARNESS_SECTION(t, "then it holds both") {
        HARNESS_EXPECT(t, tokens.size() == 2u);
      }
      HARNESS_SECTION(t, "then the first stays first") {
        HARNESS_EXPECT(t, tokens.front() == "a");
      }
    }
    HARNESS_SECTION(t, "when it is removed") {
      tokens.pop_back();
      HARNESS_EXPECT(t, tokens.empty());
    }
  }
  HARNESS_SECTION(t, "given none") { HARNESS_EXPECT(t, tokens.empty()); }
  t.Log("the run ends with", tokens.size(), "tokens");
}
// readme-end sections

// The same test with subtests, which run once each and share what the
// routine around them set up: the last path needs a list of its own.
HARNESS_TEST_CASE(TestTokensBySubtests, "A list takes tokens, by subtests") {
  t.Run("given one token", [](harness::TestContext& given) {
    std::vector<std::string> tokens{"a"};
    given.Run("when another is added", [&tokens](harness::TestContext& when) {
      tokens.push_back("b");
      when.Run("then it holds both", [&tokens](harness::TestContext& then) {
        HARNESS_EXPECT(then, tokens.size() == 2u);
      });
      when.Run("then the first stays first",
               [&tokens](harness::TestContext& then) {
                 HARNESS_EXPECT(then, tokens.front() == "a");
               });
    });
    given.Run("when it is removed", [](harness::TestContext& when) {
      std::vector<std::string> own{"a"};
      own.pop_back();
      HARNESS_EXPECT(when, own.empty());
    });
  });
  t.Run("given none", [](harness::TestContext& given) {
    const std::vector<std::string> tokens;
    HARNESS_EXPECT(given, tokens.empty());
  });
}

// The table idiom: one section per row, a repeated name told apart.
HARNESS_TEST_CASE(TestLoop) {
  struct Row {
    const char* name;
    int input;
    int want;
  };
  const Row rows[] = {
      {"zero", 0, 0}, {"two", 2, 4}, {"two", -2, 4}, {"three", 3, 10}};
  int runs_reached = 0;
  for (const Row& row : rows) {
    ++runs_reached;
    HARNESS_SECTION(t, row.name) {
      t.Log("row", runs_reached, "squares", row.input);
      HARNESS_EXPECT(t, row.input * row.input == row.want);
    }
  }
}

// A failure in one path leaves the others to run; an end or an exception
// ends only its own run of the body.
HARNESS_TEST_CASE(TestPaths) {
  HARNESS_SECTION(t, "fails") {
    t.Error("this path fails");
    t.Log("and goes on");
  }
  HARNESS_SECTION(t, "requires") {
    HARNESS_REQUIRE(t, 1 + 1 == 3);
    t.Log("never logged");
  }
  HARNESS_SECTION(t, "throws") { throw std::runtime_error("boom"); }
  HARNESS_SECTION(t, "skips") { t.Skip("not here"); }
  HARNESS_SECTION(t, "passes") { t.Log("still runs"); }
  t.Log("the run reached its end");
}

// Sections inside a subtest, and subtests inside a section: a subtest in a
// section that runs twice runs twice, under names of its own.
HARNESS_TEST_CASE(TestMixed) {
  t.Run("subtest", [](harness::TestContext& st) {
    st.Log("the subtest's body runs");
    HARNESS_SECTION(st, "first") { st.Log("in the first section"); }
    HARNESS_SECTION(st, "second") { st.Run("inner subtest", Leaf); }
  });
  HARNESS_SECTION(t, "section") {
    t.Run("subtest", Leaf);
    HARNESS_SECTION(t, "one") { t.Log("in one"); }
    HARNESS_SECTION(t, "two") {
      t.Run("failing subtest",
            [](harness::TestContext& st) { st.Error("fails its section"); });
    }
  }
}

// Each run has clean-ups and temporary directories of its own, released at
// its end, whether they were made in a section or outside.
HARNESS_TEST_CASE(TestResources) {
  static std::string earlier_dir;
  const std::string dir = t.TempDir();
  if (!earlier_dir.empty()) {
    t.Log("the earlier run's directory is gone:",
          !std::filesystem::exists(earlier_dir));
  }
  earlier_dir = dir;
  t.Log("a new directory, empty:", std::filesystem::is_empty(dir));
  std::ofstream(dir + "/made") << "x";
  t.Cleanup([&t] { t.Log("clean-up made outside the sections"); });
  HARNESS_SECTION(t, "one") {
    t.Cleanup([&t] { t.Log("clean-up made in one"); });
  }
  HARNESS_SECTION(t, "two") { t.Log("in two"); }
  t.Log("the run ends");
}

// What the harness refuses, each a failure with its reason.
HARNESS_TEST_CASE(TestMistakes) {
  HARNESS_SECTION(t, "name taken") {
    t.Run("taken", Leaf);
    HARNESS_SECTION(t, "taken") { t.Log("never runs"); }
  }
  HARNESS_SECTION(t, "parallel") { t.Parallel(); }
  HARNESS_SECTION(t, "on another thread") {
    std::thread([&t] {
      HARNESS_SECTION(t, "elsewhere") { t.Log("never runs"); }
    }).join();
  }
  // Last, as the runs stop where the body changes.
  HARNESS_SECTION(t, "changes") {
    static int entries = 0;
    const bool first = entries++ == 0;
    HARNESS_SECTION(t, "always") {}
    if (first) {
      HARNESS_SECTION(t, "only at its first entry") {}
    }
  }
}

// A test that runs in parallel runs its sections there; a parallel subtest
// of a section runs before the section ends, with one slot for all.
HARNESS_TEST_CASE(TestParallel) {
  t.Parallel();
  HARNESS_SECTION(t, "one") {
    t.Run("parallel subtest", [](harness::TestContext& st) {
      st.Parallel();
      st.Log("runs before its section ends");
    });
    t.Log("the block of one ends");
  }
  HARNESS_SECTION(t, "two") { t.Log("in two"); }
}

// A death check runs its statement in a child that takes the same path to
// it: here, the second run of the section that holds it.
HARNESS_TEST_CASE(TestDeathCheck) {
  HARNESS_SECTION(t, "outer") {
    int status = 0;
    HARNESS_SECTION(t, "first") { status = 1; }
    HARNESS_SECTION(t, "second") { status = 2; }
    HARNESS_EXPECT_EXIT(t, std::exit(status), harness::ExitedWith(status), "");
  }
}
