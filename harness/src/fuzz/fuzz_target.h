// The fuzz targets of an executable: what HARNESS_FUZZ records of each, and
// where its corpus directory is.
//
// A target is a test of the registry as well (its test entry runs its seeds
// and corpus files as subtests), so selection, listing and the reports know
// it as a test; this registry is what tells a fuzz target from the other
// tests, for -test.fuzz.
#ifndef HARNESS_SRC_FUZZ_FUZZ_TARGET_H_
#define HARNESS_SRC_FUZZ_FUZZ_TARGET_H_

#include <string>
#include <string_view>
#include <vector>

#include "harness/fuzz.h"

namespace harness::detail {

struct FuzzTarget {
  std::string_view name;  // the routine's, which is the test's name too
  const char* file;       // where HARNESS_FUZZ named it, as __FILE__ says
  int line;
  FuzzFunction function;
  TestFunction test;  // the function of its test entry
};

// The target whose routine is `function`, or null if none was recorded.
const FuzzTarget* FindFuzzTarget(FuzzFunction function);

// The targets of the executable's registry (detail::RegisteredSuite), in the
// registry's order: its tests that are fuzz targets. Empty when the
// executable has no registry.
std::vector<const FuzzTarget*> RegisteredFuzzTargets();

// The corpus directory of `target`: <root>/<name> when a corpus root is set
// (-test.fuzzcorpus), else testdata/fuzz/<name> in the directory of the
// target's source file. Relative when the root or the source file's path is;
// it need not exist.
std::string CorpusDirectory(const FuzzTarget& target);

// Sets the corpus root that CorpusDirectory uses; empty for none. Called
// once, before the tests run.
void SetFuzzCorpusRoot(std::string root);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_TARGET_H_
