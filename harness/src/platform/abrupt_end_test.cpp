#include "abrupt_end.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "prepared_text.h"
#include "report_stream.h"
#include "running_routines.h"
#include "stdout_capture.h"

namespace harness::detail {
namespace {

// Each case runs in a child process that ends the run itself (EndRun never
// returns). The threads that race the end are put in place first, each
// waiting where the race needs it, which the case tells from the system call
// the thread is blocked in; a finish hook then lets them go on and waits
// until each has stopped for good, so no case depends on timing.

#ifdef SYS_pause
constexpr long kParked = SYS_pause;
#else
constexpr long kParked = SYS_ppoll;
#endif

// The system call that thread `thread` of this process is blocked in, or -1
// while it runs.
long BlockedIn(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  if (!(file >> number)) return -1;
  return number;
}

// Waits until `thread` (published by the thread itself) is blocked in the
// system call `number`; false after ten seconds, far longer than any of
// these steps takes.
bool WaitUntilBlockedIn(const std::atomic<pid_t>& thread, long number) {
  const std::int64_t give_up = MonotonicNanoseconds() + 10'000'000'000;
  while (thread.load() == 0 || BlockedIn(thread.load()) != number) {
    if (MonotonicNanoseconds() >= give_up) return false;
    PauseBriefly();
  }
  return true;
}

// The verdict of a case, on standard error, which the death test matches.
void Say(std::string_view text) { WriteDescriptor(STDERR_FILENO, text); }

// For a case whose threads could not be put in place.
[[noreturn]] void GiveUp(std::string_view why) {
  Say(why);
  _exit(1);
}

[[noreturn]] void EndWith(FinishHook hook, void* data) {
  AddFinishHook(hook, data);
  EndRun({}, "", 0);
}

struct LateWriter {
  int read_fd = -1;
  std::size_t first_size = 0;
  std::atomic<pid_t> first{0};
  std::atomic<pid_t> late{0};
};

// The first writer is in the report stream's section, stuck in a full pipe;
// the late one waits for the lock. The end begins, then the pipe is emptied
// of the first writer's text, so the first leaves and the late one gets the
// lock.
void CheckLateWriter(void* data, const AbruptEnd&) {
  auto& run = *static_cast<LateWriter*>(data);
  static char chunk[64 * 1024];
  for (std::size_t left = run.first_size; left > 0;) {
    const ssize_t got = read(run.read_fd, chunk, std::min(left, sizeof chunk));
    if (got <= 0) return Say("the first writer's text was cut short\n");
    left -= static_cast<std::size_t>(got);
  }
  if (!WaitUntilBlockedIn(run.first, kParked) ||
      !WaitUntilBlockedIn(run.late, kParked)) {
    return Say("a writer did not stop\n");
  }
  int left_in_pipe = 0;
  ioctl(run.read_fd, FIONREAD, &left_in_pipe);
  Say(left_in_pipe == 0 ? "the late writer stopped without writing\n"
                        : "the late writer wrote after the end had begun\n");
}

[[noreturn]] void EndWhileAWriterWaitsForTheReportStream() {
  static LateWriter run;
  // What the test program printed must not wait for room in the pipe at
  // the end, which writes stdio's pending bytes first.
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
    GiveUp("no pipe\n");
  }
  OpenReportStream();
  run.read_fd = fds[0];
  // More than any pipe holds.
  static const std::string first(4 << 20, 'a');
  run.first_size = first.size();
  std::thread([] {
    run.first.store(ThisThreadId());
    WriteReportStream(first);
  }).detach();
  if (!WaitUntilBlockedIn(run.first, SYS_write)) {
    GiveUp("the first writer did not fill the pipe\n");
  }
  std::thread([] {
    run.late.store(ThisThreadId());
    WriteReportStream("late\n");
  }).detach();
  if (!WaitUntilBlockedIn(run.late, SYS_futex)) {
    GiveUp("the late thread did not wait for the lock\n");
  }
  EndWith(&CheckLateWriter, &run);
}

TEST(AbruptEndTest, AWriterWaitingForTheReportStreamStopsOnceItHasTheLock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWhileAWriterWaitsForTheReportStream(),
              testing::ExitedWithCode(0),
              "the late writer stopped without writing\n");
}

struct LateHolder {
  std::atomic<pid_t> first{0};
  std::atomic<pid_t> late{0};
  std::atomic<bool> first_inside{false};
  std::atomic<bool> release{false};
  std::atomic<bool> late_went_on{false};
};

// The first holder is in the capture's section until released; the late one
// waits for the lock. The end begins, then releases the first.
void CheckLateHolder(void* data, const AbruptEnd&) {
  auto& run = *static_cast<LateHolder*>(data);
  run.release.store(true);
  if (!WaitUntilBlockedIn(run.first, kParked) ||
      !WaitUntilBlockedIn(run.late, kParked)) {
    return Say("a holder did not stop\n");
  }
  Say(run.late_went_on.load()
          ? "the late holder went on after the end had begun\n"
          : "the late holder stopped without going on\n");
}

[[noreturn]] void EndWhileAThreadWaitsForTheCapture() {
  static LateHolder run;
  std::string error;
  static std::unique_ptr<StdoutCapture> capture =
      StdoutCapture::Start([](std::string_view) {}, [] {}, error);
  if (capture == nullptr) GiveUp(error + "\n");
  std::thread([] {
    run.first.store(ThisThreadId());
    capture->Synced([] {
      run.first_inside.store(true);
      while (!run.release.load()) PauseBriefly();
    });
  }).detach();
  while (!run.first_inside.load()) PauseBriefly();
  std::thread([] {
    run.late.store(ThisThreadId());
    capture->Synced([] { run.late_went_on.store(true); });
  }).detach();
  if (!WaitUntilBlockedIn(run.late, SYS_futex)) {
    GiveUp("the late thread did not wait for the lock\n");
  }
  EndWith(&CheckLateHolder, &run);
}

TEST(AbruptEndTest, AThreadWaitingForTheCaptureStopsOnceItHasTheLock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWhileAThreadWaitsForTheCapture(), testing::ExitedWithCode(0),
              "the late holder stopped without going on\n");
}

struct EndingRoutine {
  PreparedText log;
  std::atomic<pid_t> owner{0};
  std::atomic<bool> running{false};
  std::atomic<bool> may_end{false};
  std::atomic<bool> log_cleared{false};
};

// The end reads the routine's kept log as the text report's last words do,
// then lets the routine end, as it may at that very moment, and clear its
// log as a routine's end does.
void CheckEndingRoutine(void* data, const AbruptEnd&) {
  auto& run = *static_cast<EndingRoutine*>(data);
  static RoutineInFlight routines[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(routines, kMaxRoutinesInFlight);
  if (count != 1 || routines[0].kept_log != &run.log) {
    return Say("the routine was not found in flight\n");
  }
  const std::string_view kept = routines[0].kept_log->View();
  run.may_end.store(true);
  const std::int64_t give_up = MonotonicNanoseconds() + 10'000'000'000;
  while (!run.log_cleared.load() && BlockedIn(run.owner.load()) != kParked) {
    if (MonotonicNanoseconds() >= give_up) return Say("no outcome\n");
    PauseBriefly();
  }
  Say(!run.log_cleared.load() && kept == "    kept entry\n"
          ? "the routine stopped at its end\n"
          : "the routine's end cleared the log the end was reading\n");
}

[[noreturn]] void EndWhileARoutineEnds() {
  static EndingRoutine run;
  run.log.Set("    kept entry\n");
  std::thread([] {
    run.owner.store(ThisThreadId());
    {
      const RunningRoutine routine("TestEnding", "TestEnding", "test", 1, 0,
                                   &run.log);
      run.running.store(true);
      while (!run.may_end.load()) PauseBriefly();
    }
    run.log.Clear();
    run.log.Append("    overwritten\n");
    run.log_cleared.store(true);
  }).detach();
  while (!run.running.load()) PauseBriefly();
  EndWith(&CheckEndingRoutine, &run);
}

TEST(AbruptEndTest, ARoutineThatEndsWhileTheEndReadsItsLogStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWhileARoutineEnds(), testing::ExitedWithCode(0),
              "the routine stopped at its end\n");
}

struct Section {
  int fds[2] = {-1, -1};
  std::atomic<pid_t> thread{0};
  std::atomic<bool> term_blocked{false};
  std::atomic<bool> done{false};
};

// The thread's section was left before the hooks ran, and the thread
// stopped as it left.
void CheckSection(void* data, const AbruptEnd&) {
  auto& run = *static_cast<Section*>(data);
  if (!run.done.load()) return Say("the hooks ran inside the section\n");
  if (!WaitUntilBlockedIn(run.thread, kParked)) {
    return Say("the thread went on after its section\n");
  }
  Say(run.term_blocked.load() ? "the end waited for the section\n"
                              : "SIGTERM was not blocked in the section\n");
}

// A thread in a section waits in a read; once the end has begun, the read
// is given its byte, and the thread finishes what it makes and leaves.
[[noreturn]] void EndWhileAThreadIsInASection() {
  static Section run;
  if (pipe(run.fds) != 0) GiveUp("no pipe\n");
  std::thread([] {
    run.thread.store(ThisThreadId());
    const EndWaitsForSection section;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    run.term_blocked.store(sigismember(&mask, SIGTERM) == 1);
    char byte = 0;
    if (read(run.fds[0], &byte, 1) == 1) run.done.store(true);
  }).detach();
  if (!WaitUntilBlockedIn(run.thread, SYS_read)) {
    GiveUp("the thread did not wait in its section\n");
  }
  std::thread([] {
    while (!Ending()) PauseBriefly();
    if (write(run.fds[1], "x", 1) != 1) Say("cannot write\n");
  }).detach();
  EndWith(&CheckSection, &run);
}

TEST(AbruptEndTest, TheEndWaitsForAThreadInASection) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndWhileAThreadIsInASection(), testing::ExitedWithCode(0),
              "the end waited for the section\n");
}

}  // namespace
}  // namespace harness::detail
