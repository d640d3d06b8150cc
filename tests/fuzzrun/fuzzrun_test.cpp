// Fuzz targets with planted faults, each a few mutations away from a seed,
// for the process cases of -test.fuzz: the body fails on one input, crashes
// the process on another, throws on a third; and one without a fault, which
// only a budget ends. Their seeds pass, so an ordinary run of the suite
// passes.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "harness/fuzz.h"
#include "harness/harness.h"

// Fails when the text starts with "BUG!"; the seed "BUG?" differs in its
// last byte.
HARNESS_FUZZ_CASE(FuzzPlanted) {
  f.Add(std::string("BUG?"));
  f.Add(std::string("hello"));
  f.Fuzz([](harness::TestContext& t, std::string_view text) {
    if (text.starts_with("BUG!")) {
      t.Error("the planted fault: the text starts with BUG!");
    }
  });
}

// Aborts the process when the text starts with "DIE!".
HARNESS_FUZZ_CASE(FuzzCrash) {
  f.Add(std::string("DIE?"));
  f.Fuzz([](harness::TestContext&, std::string_view text) {
    if (text.starts_with("DIE!")) std::abort();
  });
}

// Throws when the count is 4242 and the flag is set.
HARNESS_FUZZ_CASE(FuzzThrow) {
  f.Add(4241, true);
  f.Fuzz([](harness::TestContext&, int count, bool flag) {
    if (flag && count == 4242) {
      throw std::runtime_error("the planted throw at " + std::to_string(count));
    }
  });
}

// Holds for every input: reversing twice gives the text back.
HARNESS_FUZZ_CASE(FuzzSound) {
  f.Add(std::string("abc"));
  f.Fuzz([](harness::TestContext& t, std::string_view text) {
    const std::string reversed(text.rbegin(), text.rend());
    if (std::string(reversed.rbegin(), reversed.rend()) != text) {
      t.Error("reversing twice changed", text);
    }
  });
}
