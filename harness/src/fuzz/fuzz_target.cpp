/*
 * Keeps the process-wide list of fuzz targets and the corpus root. FuzzTest records a target and
 * returns the ordinary test made from the same routine; the lookups later go from a function, or
 * from the registered tests, back to the record.
 */
#include "fuzz_target.h"

#include <deque>
#include <filesystem>

namespace harness::detail {

namespace {

// A deque, so that a target handed out never moves.
std::deque<FuzzTarget>& Recorded() {
  // Built on first use, so it is ready even when a target is recorded during static
  // initialisation.
  static std::deque<FuzzTarget> targets;
  return targets;
}

std::string& CorpusRoot() {
  static std::string root;
  return root;
}

}  // namespace

Test FuzzTest(RoutineName routine, FuzzFunction function, TestFunction test,
              Labels labels) {
  Recorded().push_back(
      {routine.text, routine.file, routine.line, function, test});
  return Test(routine, test, std::move(labels));
}

const FuzzTarget* FindFuzzTarget(FuzzFunction function) {
  for (const FuzzTarget& target : Recorded()) {
    if (target.function == function) return &target;
  }
  return nullptr;
}

std::vector<const FuzzTarget*> RegisteredFuzzTargets() {
  std::vector<const FuzzTarget*> targets;
  const Suite* suite = RegisteredSuite();
  if (suite == nullptr) return targets;
  for (const Test& test : suite->Tests()) {
    for (const FuzzTarget& target : Recorded()) {
      // Both must match, and the break adds a target once at most for each test.
      if (target.test == test.function && target.name == test.name) {
        targets.push_back(&target);
        break;
      }
    }
  }
  return targets;
}

std::string CorpusDirectory(const FuzzTarget& target) {
  // For FuzzParse in "src/parse_test.cpp" this gives "src/testdata/fuzz/FuzzParse"; with the root
  // "corpus" it gives "corpus/FuzzParse".
  const std::filesystem::path root =
      CorpusRoot().empty() ? std::filesystem::path(target.file).parent_path() /
                                 "testdata" / "fuzz"
                           : std::filesystem::path(CorpusRoot());
  return (root / std::string(target.name)).string();
}

void SetFuzzCorpusRoot(std::string root) { CorpusRoot() = std::move(root); }

}  // namespace harness::detail
