// The death checks of harness/death.h, on the harness's side: the check in
// the test's own process, which starts the child and judges it, and the
// child's part, which runs the test up to the one check it was started for
// and runs that check's statement.
//
// The child is this executable started anew with -test.run narrowed to the
// routine's full name exactly (each level of it, escaped), -test.count=1
// and the routine's own -test.cpu count, so that under -test.isolate,
// -test.count, -test.shuffle or any filter of the run it runs that one
// routine once; and with -test.deathcheck, the request (death_request.h)
// naming the routine and the check: its file, its line and how many times
// the routine passed it before. A check that the child passes on the way
// passes silently there, since the parent checks it. At the chosen one the
// child tells the parent it got there, leaves the run, so that a crash or
// an exit of the statement ends the process as it would without the
// harness, and runs the statement.
#ifndef HARNESS_SRC_RUN_DEATH_CHECK_H_
#define HARNESS_SRC_RUN_DEATH_CHECK_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace harness::detail {

struct DeathCheckSettings {
  std::string program;  // the child's argv[0]
  bool short_mode = false;
  std::int64_t parallel = 0;  // -test.parallel, 0 when not given
  // How long a child may run; <= 0 for the default of 60 s.
  std::chrono::nanoseconds child_timeout{0};
};

// Called once before the tests run.
void SetDeathCheckSettings(DeathCheckSettings settings);

// For a child started by a death check, with the value of its
// -test.deathcheck: takes the request and dies with its parent. Returns
// false when the request is not valid or the parent has gone.
bool BecomeDeathChild(std::string_view request);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_DEATH_CHECK_H_
