// The processes a test leaves behind, however they escaped: a daemon that
// called setsid, a grandchild whose parent exited, a new process group.
//
// A process that is a child subreaper (PR_SET_CHILD_SUBREAPER) becomes the
// parent of every orphan among its descendants, instead of init: so every
// process a test started is either still below the test's process or a
// child of the nearest subreaper above it, and ending a subreaper's
// children, again until none is left, ends them all. The fork server and an
// isolated run's parent are subreapers; the test processes are not, so that
// a test that waits for any child of its own sees only its own.
#ifndef HARNESS_SRC_PLATFORM_ORPHANS_H_
#define HARNESS_SRC_PLATFORM_ORPHANS_H_

#include <sys/types.h>

#include <cstddef>

namespace harness::detail {

// Makes this process the reaper of its orphaned descendants; false where
// the kernel cannot.
bool BecomeSubreaper();

// Kills every child of this process but the `keep_count` in `keep`, each
// with its process group when it leads one, and reaps it; then those that
// became its children meanwhile (the orphans of those it killed), until
// none is left or a bound of rounds has passed. Returns how many it ended.
// Async-signal-safe.
std::size_t EndChildrenExcept(const pid_t* keep, std::size_t keep_count);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_ORPHANS_H_
