// The state of one running test or benchmark call, behind its Context.
//
// The routine may log and fail from any thread, so the log and the flags are
// guarded; the runner reads them after the routine has returned.
#ifndef HARNESS_SRC_RUN_STATE_H_
#define HARNESS_SRC_RUN_STATE_H_

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace harness::detail {

// Thrown by FailNow and SkipNow to unwind the routine back to the runner.
// Deliberately not a std::exception, so that a routine's own
// `catch (const std::exception&)` does not swallow it.
struct EndRoutine {};

class RunState {
 public:
  RunState(std::string_view name, bool verbose)
      : name_(name), verbose_(verbose) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  std::string_view Name() const { return name_; }

  // Records the calling thread as the routine's own.
  void BindToCurrentThread() { thread_ = std::this_thread::get_id(); }

  // Formats the entry; prints it at once in a verbose run, keeps it otherwise.
  void AddLog(std::string_view message, const char* file, int line);

  void MarkFailed() { failed_.store(true, std::memory_order_relaxed); }
  bool Failed() const { return failed_.load(std::memory_order_relaxed); }
  bool Skipped() const { return skipped_.load(std::memory_order_relaxed); }

  // Ends the routine: on its own thread by throwing EndRoutine; on another
  // thread by marking it failed, logging why, and ending that thread.
  [[noreturn]] void EndNow(bool skip);

  // The entries kept so far, formatted, in the order they were made.
  std::string TakeLog();

 private:
  const std::string_view name_;
  const bool verbose_;
  std::thread::id thread_;
  std::atomic<bool> failed_{false};
  std::atomic<bool> skipped_{false};
  std::mutex mutex_;
  std::string log_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_STATE_H_
