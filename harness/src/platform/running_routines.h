// The routines running at this moment, for the report of a run that ends
// abruptly (abrupt_end.h): a fatal signal, exit, the timeout.
//
// Several routines can be in flight at once: a test and the subtest it
// waits for, parallel tests side by side, a benchmark and its
// sub-benchmark. Each registers while it runs (a paused parallel test does
// not) and the report names every one, parents before their children, so
// that the last words show the same tree as the report would have. What the
// report needs is copied in when the routine starts, so that reading it
// needs no lock and no memory that its owner may free: the table is read
// from a signal handler.
#ifndef HARNESS_SRC_PLATFORM_RUNNING_ROUTINES_H_
#define HARNESS_SRC_PLATFORM_RUNNING_ROUTINES_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "prepared_text.h"

namespace harness::detail {

// One routine in flight, as the report of an abrupt end reads it. Every
// member starts at zero, so that the static tables of these that an end fills
// lie in zeroed memory, which costs a process nothing until it is written.
struct RoutineInFlight {
  std::string_view name;     // full name, e.g. "TestParent/child"
  std::string_view display;  // as the text report names it: "BenchmarkX-4"
  std::string_view kind;     // "test" or "benchmark"
  std::int64_t procs = 0;
  std::uint64_t serial = 0;   // which run of it, 0 when not known
  int depth = 0;              // 0 for a registered routine, one more per level
  std::int64_t start_ns = 0;  // CLOCK_MONOTONIC when it began to run
  // Whether it runs on the thread that reads the table (the thread that
  // crashed or called exit), and whether a routine nested in it is in
  // flight too.
  bool on_this_thread = false;
  bool has_child = false;  // of one that runs, not of one that ended
  // What it logged so far as a plain text report keeps it, or null.
  const PreparedText* kept_log = nullptr;
  // For a routine that has ended while its end waits to reach the reports
  // (a subtest of a parallel test, whose events come with that test's
  // end), how it ended, as the text report words it ("PASS", "FAIL",
  // "SKIP"), and its own time; empty while it runs.
  std::string_view ended_as;
  std::int64_t elapsed_ns = 0;
  // Where a registered routine was registered, for the entry an end gives
  // it; null and 0 when unknown. The file is a literal, never freed.
  const char* file = nullptr;
  int line = 0;
};

// Registers a routine as running on the calling thread while in scope.
// `kept_log`, when given, must outlive the object; `file` (a literal) and
// `line` are where the routine was registered, when known. Once the run is
// ending (abrupt_end.h) the destructor stops the calling thread for good
// (ParkIfEnding), so that the end may read `kept_log` for as long as it
// writes its last words: the owner never gets to clear or free it.
class RunningRoutine {
 public:
  // With `elsewhere`, the routine runs in another process (an isolated
  // run's child) and on no thread of this one. `serial` tells the rounds of
  // one routine apart (RoutineStart::serial), 0 when not known.
  RunningRoutine(std::string_view name, std::string_view display,
                 std::string_view kind, std::int64_t procs, int depth,
                 const PreparedText* kept_log = nullptr,
                 const char* file = nullptr, int line = 0,
                 bool elsewhere = false, std::uint64_t serial = 0);
  // The slot moves with the object: the table knows no object's address.
  RunningRoutine(RunningRoutine&& other) noexcept
      : slot_(std::exchange(other.slot_, -1)),
        ended_(std::exchange(other.ended_, false)) {}
  RunningRoutine& operator=(const RunningRoutine&) = delete;
  ~RunningRoutine();

  // The routine has ended as `outcome` (a literal: "PASS", "FAIL" or
  // "SKIP") after `elapsed_ns` of its own, and its end has not reached the
  // reports: it stays named, as ended, with its kept log, until this object
  // goes, and runs on no thread from here. So that routines that ended
  // leave room for those that run, at most kMaxEndedRoutines stay so at
  // once; past that, this gives its place up and returns false, and the
  // routine is named no more.
  bool Ended(const char* outcome, std::int64_t elapsed_ns);

 private:
  // Gives the slot up.
  void Release();

  int slot_;  // -1 when the table was full, or given up
  bool ended_ = false;
};

// The routines in flight, at most `capacity` of them, into `routines`, as
// a tree: each right after its parent, siblings and registered routines in
// the order they began to run; returns how many. The names are copies that
// stay readable until the next call, which the end makes one at a time.
// Async-signal-safe.
std::size_t RunningRoutines(RoutineInFlight* routines, std::size_t capacity);

// Whether `inner` runs as a child of `outer`.
bool ParentOf(const RoutineInFlight& outer, const RoutineInFlight& inner);

// The most routines that can be in flight and named at once, and of those
// the most that may have ended (RunningRoutine::Ended).
inline constexpr std::size_t kMaxRoutinesInFlight = 256;
inline constexpr std::size_t kMaxEndedRoutines = kMaxRoutinesInFlight / 2;

// Whether the routine `routine` gets the log entry of an end caused by the
// reading thread: the innermost routine of that thread when it runs one,
// otherwise each routine in flight that has none nested in it. A routine
// that has ended (RoutineInFlight::ended_as) gets none.
bool GetsEndEntry(const RoutineInFlight& routine, const RoutineInFlight* all,
                  std::size_t count);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_RUNNING_ROUTINES_H_
