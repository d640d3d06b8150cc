#include "abrupt_end.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#include "crash_report.h"
#include "report_stream.h"

namespace harness::detail {

namespace {

constexpr std::size_t kMaxHooks = 8;

struct Hook {
  std::atomic<FinishHook> hook{nullptr};
  std::atomic<void*> report{nullptr};
};

Hook hooks[kMaxHooks];
std::atomic<bool> ending{false};
std::atomic<pid_t> ender{0};  // the thread that runs the end
std::atomic<bool> run_open{false};
std::atomic<bool> stdout_captured{false};
std::atomic<pid_t> run_process{0};  // the process that opened the run
std::atomic<bool> left_run{false};
std::atomic<std::int64_t> end_deadline{kNoDeadline};
// The threads in an EndWaitsForSection, and whether the calling one is.
std::atomic<int> sections{0};
thread_local int in_section = 0;

// The longest an end waits for a section to be left.
constexpr std::int64_t kLongestWaitForSection = 1'000'000'000;

void WriteError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// _exit itself. A sanitizer's _exit flushes stdio first, which would wait
// for ever for the stdio lock that the last words keep, or that a test
// blocked in a full pipe holds.
[[noreturn]] void ExitNow(int status) {
  for (;;) syscall(SYS_exit_group, status);
}

}  // namespace

void AddFinishHook(FinishHook hook, void* report) {
  for (Hook& slot : hooks) {
    if (slot.hook.load() == nullptr) {
      slot.report.store(report);
      slot.hook.store(hook);
      return;
    }
  }
}

void RemoveFinishHook(FinishHook hook, void* report) {
  for (Hook& slot : hooks) {
    if (slot.hook.load() == hook && slot.report.load() == report) {
      slot.hook.store(nullptr);
      slot.report.store(nullptr);
    }
  }
}

OpenRun::OpenRun() {
  run_process.store(getpid());
  run_open.store(true);
}
void OpenRun::Close() { run_open.store(false); }
bool RunIsOpen() { return run_open.load() && !ForkedFromRun(); }

bool ForkedFromRun() {
  const pid_t run = run_process.load();
  return left_run.load() || (run != 0 && run != getpid());
}

void LeaveRun() { left_run.store(true); }

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void PauseBriefly() {
  const timespec millisecond{0, 1'000'000};
  nanosleep(&millisecond, nullptr);
}

void SetEndDeadline(std::int64_t monotonic_ns) {
  end_deadline.store(monotonic_ns);
}

std::int64_t EndDeadline() { return end_deadline.load(); }

void RunFinishHooks(const AbruptEnd& end) {
  for (Hook& slot : hooks) {
    const FinishHook hook = slot.hook.load();
    if (hook != nullptr) hook(slot.report.load(), end);
  }
}

void SetStandardOutputCaptured(bool captured) {
  stdout_captured.store(captured);
}

bool Ending() { return ending.load(); }

thread_local int parking_deferred = 0;

void Park() {
  for (;;) pause();
}

bool ParkingDue() {
  return ending.load() && parking_deferred == 0 && ender.load() != gettid();
}

void ParkIfEnding() {
  if (ParkingDue()) Park();
}

DeferParking::DeferParking() { ++parking_deferred; }
DeferParking::~DeferParking() { --parking_deferred; }

EndWaitsForSection::EndWaitsForSection() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, &saved_mask_);
  ++in_section;
  // Sequentially consistent, against the end's setting `ending` before it
  // reads `sections`: either the end waits for this section, or this thread
  // sees the end and stops before it changes anything.
  sections.fetch_add(1);
  ParkIfEnding();
}

EndWaitsForSection::~EndWaitsForSection() {
  sections.fetch_sub(1);
  --in_section;
  ParkIfEnding();
  pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

void EndRun(const AbruptEnd& end, std::string_view message, int status) {
  // A second end (another thread crashing, the timeout striking meanwhile)
  // waits for the first one to end the process.
  if (ending.exchange(true)) Park();
  ender.store(gettid());
  // A report's writes must not raise SIGPIPE whatever a test did to its
  // disposition; the mask is never restored, as the process is ending.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  // What the program printed and stdio still holds goes where the program
  // sent it, before any report's last words; a capture hands it on itself.
  if (!stdout_captured.load()) {
    WriteAtEnd(STDOUT_FILENO, TakePendingStandardOutput());
  }
  // The sections of other threads, not one the end may have begun in.
  WaitWhile([] { return sections.load() > in_section; },
            kLongestWaitForSection);
  RunFinishHooks(end);
  WriteError(message);
  if (status >= 0) ExitNow(status);
  EndBySignal(-status);
}

void EndBySignal(int signal) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  ExitNow(128 + signal);  // only if the signal did not end the process
}

}  // namespace harness::detail
