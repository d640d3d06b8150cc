// The state of one running test or benchmark call, behind its Context.
//
// The routine may log and fail from any thread, so the log and the flags are
// guarded; the runner reads them after the routine has returned.
#ifndef HARNESS_SRC_RUN_STATE_H_
#define HARNESS_SRC_RUN_STATE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "context_link.h"
#include "log_sink.h"
#include "prepared_text.h"
#include "subtest_name.h"

namespace harness::detail {

// Thrown by FailNow and SkipNow to unwind the routine back to the runner.
// Deliberately not a std::exception, so that a routine's own
// `catch (const std::exception&)` does not swallow it.
struct EndRoutine {};

class RunState {
 public:
  // Entries go to `live_log` as they are made when it is not null, and are
  // kept for TakeLog when `keep_log` is true. `procs` is the processor count
  // it runs under. `parent` is the state of the routine that runs this one
  // as its child (its full name is `name`'s start), or null for a registered
  // test or benchmark; it must outlive this state.
  RunState(std::string name, LogSink* live_log, bool keep_log,
           std::int64_t procs, const RunState* parent);
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The full name, "<parent>/<child>" for a child.
  std::string_view Name() const { return name_; }
  // 0 for a registered test or benchmark, one more for each level of
  // children.
  int Depth() const { return static_cast<int>(level_starts_.size()) - 1; }
  // The levels of the name that patterns match (pattern.h): the registered
  // name, then each child's own part. A registered name may hold a '/'.
  std::vector<std::string_view> Levels() const;
  // The levels of the child whose full name NextChildName gave.
  std::vector<std::string_view> ChildLevels(std::string_view child_name) const;
  std::int64_t Procs() const { return procs_; }
  // A number no other state of this process has had, from 1: which run of
  // the routine this is (RoutineStart::serial).
  std::uint64_t Serial() const { return serial_; }

  // Sends the entries from now on to `live_log`, which is null exactly when
  // the one before was: a parallel test's entries are recorded from when it
  // continues.
  void SetLiveLog(LogSink* live_log) { live_log_.store(live_log); }

  // Records the calling thread, and the fiber it runs on (fiber.h), as the
  // routine's own: a subtest runs on the thread of its parent, but not on
  // its fiber. Called again when a paused routine continues on another
  // thread.
  void BindToCurrentThread();
  bool OnOwnThread() const;

  // The full name of the next child the routine asks for (see ChildNames);
  // safe to call from several threads at once.
  std::string NextChildName(std::string_view requested);
  // Frees the name that `requested` was first given (ChildNames::Release).
  void ReleaseChildName(std::string_view requested);

  // Hands the entry to the live log, and keeps it formatted as the text
  // report shows it when asked to.
  void AddLog(std::string_view message, const char* file, int line);

  // Where the routine was registered, which the harness's own entries about
  // it point at; set by the runner before it starts, for a registered routine
  // only: a child's routine has no place the harness knows.
  void SetPlace(const char* file, int line) {
    place_file_ = file;
    place_line_ = line;
  }
  const char* PlaceFile() const { return place_file_; }
  int PlaceLine() const { return place_line_; }
  // An entry the harness makes about the routine, at its place, or with no
  // file and line when it has none.
  void AddHarnessLog(std::string_view message) {
    AddLog(message, place_file_, place_line_);
  }

  void MarkFailed() { failed_.store(true, std::memory_order_relaxed); }
  bool Failed() const { return failed_.load(std::memory_order_relaxed); }
  bool Skipped() const { return skipped_.load(std::memory_order_relaxed); }

  // Ends the routine: on its own thread by throwing EndRoutine; on another
  // thread by marking it failed, logging why, and ending that thread.
  [[noreturn]] void EndNow(bool skip);

  // How many times EndNow has thrown EndRoutine on the routine's own thread,
  // and whether the last one was a skip; read on that thread only, so that
  // the caller can tell an unwinding that the routine caught and swallowed.
  int EndRoutinesThrown() const { return end_routines_thrown_; }
  bool LastEndWasSkip() const { return last_end_was_skip_; }
  // Counts this state's EndRoutines in `owner`'s instead: a section's end
  // unwinds the routine that runs it, which the caller watches.
  void CountEndsIn(RunState& owner) { ends_counted_in_ = &owner; }

  // The entries kept so far, formatted, in the order they were made; empty
  // when none are kept. TakeLogText hands over the text itself, uncopied.
  std::string TakeLog();
  std::unique_ptr<PreparedText> TakeLogText();

  // The link that a Context made for this state alone reaches it through;
  // open as long as the state lives.
  ContextLink& Link() { return own_link_; }

  // The kept entries as they stand, readable without a lock, for the report
  // of a run that ends while the routine runs (running_routines.h).
  const PreparedText& KeptEntries() const { return *log_; }

 private:
  const std::string name_;
  std::vector<std::size_t> level_starts_;  // where each level begins
  const std::int64_t procs_;
  const std::uint64_t serial_;
  const char* place_file_ = nullptr;
  int place_line_ = 0;
  std::atomic<LogSink*> live_log_;
  const bool keep_log_;
  std::atomic<std::thread::id> thread_{};
  std::atomic<const void*> fiber_{nullptr};
  RunState* ends_counted_in_ = this;
  int end_routines_thrown_ = 0;
  bool last_end_was_skip_ = false;
  std::atomic<bool> failed_{false};
  std::atomic<bool> skipped_{false};
  std::mutex mutex_;  // guards the changes of log_
  std::unique_ptr<PreparedText> log_ = std::make_unique<PreparedText>();
  std::mutex child_names_mutex_;
  ChildNames child_names_;
  ContextLink own_link_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_STATE_H_
