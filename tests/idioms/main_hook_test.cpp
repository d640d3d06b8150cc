// A suite with a main hook that says where its set-up and tear-down run.
// HOOK in the environment picks a misuse: exit-before and exit-after call
// exit before and after Run, no-run never calls it, twice calls it twice.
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
  if (mode == "exit-before") std::exit(3);
  if (mode == "no-run") return 0;
  int status = m.Run();
  if (mode == "twice") status = m.Run();
  std::fprintf(stderr, "tear-down in %s, after status %d\n", where, status);
  if (mode == "exit-after") std::exit(4);
  return status;
}
// readme-end main-hook
