// A suite with a main hook that says where its set-up and tear-down run. HOOK
// picks a variant: exit-before, exit-after, no-run and twice misuse Run; stdout
// also sets up there, flood prints more than a pipe holds in each child.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "harness/harness.h"

HARNESS_TEST_CASE(TestOne) { t.Log("one"); }

HARNESS_TEST_CASE(TestTwo) { t.Log("two"); }

// readme-begin main-hook
HARNESS_MAIN(m) {
  const char* mode_variable = std::getenv("HOOK");
  const std::string_view mode = mode_variable ? mode_variable : "";
  const char* where = m.IsChild() ? "a child" : "the parent";
  std::fprintf(stderr, "set-up in %s\n", where);
  if (mode == "stdout") std::printf("set-up on standard output in %s\n", where);
  // A line of 128 Ki zeros, more than a pipe holds.
  if (mode == "flood" && m.IsChild())
    std::fprintf(stderr, "%0*d\n", 1 << 17, 0);
  if (mode == "exit-before") std::exit(3);
  if (mode == "no-run") return 0;
  int status = m.Run();
  if (mode == "twice") status = m.Run();
  std::fprintf(stderr, "tear-down in %s, after status %d\n", where, status);
  if (mode == "exit-after") std::exit(4);
  return status;
}
// readme-end main-hook
