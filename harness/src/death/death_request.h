// The request that makes a run of the suite the child of one death check
// (harness/death.h): which check, in which routine, is to run its
// statement, and where the child reports what became of it.
//
// The parent passes it as the value of the hidden flag -test.deathcheck,
// beside -test.run narrowed to the routine, so that the child runs that one
// routine once. The fields are separated by line feeds, which neither a
// number nor a routine's name can hold (a subtest's name shows controls
// escaped); the file comes last, so that it may hold anything but a line
// feed.
#ifndef HARNESS_SRC_DEATH_DEATH_REQUEST_H_
#define HARNESS_SRC_DEATH_DEATH_REQUEST_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {

struct DeathRequest {
  pid_t parent = 0;     // the child dies with it
  int report_fd = -1;   // the child's end of the pipe to the parent
  std::string routine;  // the full name of the test or subtest
  int line = 0;
  int occurrence = 0;  // how many times the routine passed the check before
  std::string file;    // the check's __FILE__
};

// The flag's value for `request`.
std::string FormatDeathRequest(const DeathRequest& request);

// The request in a flag's value; nullopt when it is not one that
// FormatDeathRequest made.
std::optional<DeathRequest> ParseDeathRequest(std::string_view text);

}  // namespace harness::detail

#endif  // HARNESS_SRC_DEATH_DEATH_REQUEST_H_
