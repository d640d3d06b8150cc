#include "report_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "abrupt_end.h"

namespace harness::detail {

namespace {

// Long enough for a reader that is merely slow, short enough that an end
// whose writer is stuck for good still writes its last words.
constexpr std::int64_t kLongestWaitForWriter = 200'000'000;

std::atomic<int> report_fd{STDOUT_FILENO};
std::mutex section;
// The thread in the section, 0 when none; the end waits for it.
std::atomic<pid_t> writer{0};

// Set on a harness thread that blocks SIGPIPE for good, which then writes
// without changing its mask for each write.
thread_local bool pipe_signal_blocked = false;

// Whether SIGPIPE is known to be ignored, and the writes that counted on it
// and have not left yet. A writer counts itself in before it looks at the
// flag, a change clears the flag before it looks at the count (both
// sequentially consistent): either the writer sees the change coming, or the
// change sees the writer and waits for it.
std::atomic<bool> pipe_signal_ignored{false};
std::atomic<int> unmasked_writes{0};
// Whether the calling thread is in such a write, which a signal handler
// that changes the disposition must not wait for.
thread_local bool writing_unmasked = false;

// Milliseconds for poll until `deadline`, -1 without one.
int PollTimeout(std::int64_t deadline) {
  if (deadline == kNoDeadline) return -1;
  const std::int64_t left = deadline - MonotonicNanoseconds();
  if (left <= 0) return 0;
  return static_cast<int>(left / 1'000'000 + 1);
}

// write(2) as the system call itself: a sanitizer's interceptor would
// count the read of `text` as this thread's access, and the last words
// write stdio's buffer, which a thread of the test may be filling as the
// process ends (a race that cannot be helped, and harms no one then).
ssize_t RawWrite(int fd, std::string_view text) {
  return syscall(SYS_write, fd, text.data(), text.size());
}

// write(2) until all is written, a write fails, or `deadline` passes while
// the descriptor has no room.
void WriteAll(int fd, std::string_view text, std::int64_t deadline) {
  while (!text.empty()) {
    const ssize_t written = RawWrite(fd, text);
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      const int ready = poll(&out, 1, PollTimeout(deadline));
      if (ready == 0) return;
      if (ready < 0 && errno != EINTR) return;
      continue;
    }
    return;
  }
}

}  // namespace

pid_t ThisThreadId() {
  thread_local pid_t id = 0;
  if (id == 0) id = gettid();
  return id;
}

void OpenReportStream() {
  // Above the standard three: a test that closes one of them must not get
  // the report's descriptor in its place by its next open().
  report_fd.store(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

int ReportDescriptor() { return report_fd.load(); }

void BlockPipeSignalForThisThread() {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  pipe_signal_blocked = true;
}

void PipeSignalIgnored() {
  // A child that fork made while another thread was in such a write has
  // only the forking thread: the write it counted is not its own.
  static const bool reset_in_child = [] {
    pthread_atfork(nullptr, nullptr, [] { unmasked_writes.store(0); });
    return true;
  }();
  (void)reset_in_child;
  pipe_signal_ignored.store(true);
}

void PipeSignalMayChange() {
  pipe_signal_ignored.store(false);
  if (writing_unmasked) return;
  WaitWhile([] { return unmasked_writes.load() != 0; }, INT64_MAX);
}

void WriteDescriptor(int fd, std::string_view text) {
  if (pipe_signal_blocked) {
    WriteAll(fd, text, kNoDeadline);
    return;
  }
  unmasked_writes.fetch_add(1);
  if (pipe_signal_ignored.load()) {
    writing_unmasked = true;
    WriteAll(fd, text, kNoDeadline);
    writing_unmasked = false;
    unmasked_writes.fetch_sub(1);
    return;
  }
  unmasked_writes.fetch_sub(1);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  errno = 0;
  WriteAll(fd, text, kNoDeadline);
  // The SIGPIPE the write raised is pending now; left so, it would be
  // delivered the moment the mask is restored. A caller that blocks SIGPIPE
  // itself keeps it pending, as its own write would have.
  if (errno == EPIPE && sigismember(&old_mask, SIGPIPE) == 0) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

void WriteReportStream(std::string_view text) {
  ParkIfEnding();
  {
    std::unique_lock lock(section);
    writer.store(ThisThreadId());
    // It may have waited for the lock while the end began, and the end may
    // have seen the section free and be writing its last words already.
    if (ParkingDue()) {
      writer.store(0);
      lock.unlock();
      Park();
    }
    WriteDescriptor(report_fd.load(), text);
    writer.store(0);
  }
  ParkIfEnding();
}

void WaitForReportWriter() {
  const pid_t self = ThisThreadId();
  WaitWhile(
      [self] {
        const pid_t inside = writer.load();
        return inside != 0 && inside != self;
      },
      kLongestWaitForWriter);
}

void WriteAtEnd(int fd, std::string_view text) {
  WaitForReportWriter();
  const std::int64_t deadline = EndDeadline();
  if (deadline == kNoDeadline) {
    WriteAll(fd, text, deadline);
    return;
  }
  // The end must not wait past the deadline in a blocking write. The flags
  // belong to the open file, which the terminal or pipeline that started
  // the suite shares, so they are put back once the write is done.
  const int flags = fcntl(fd, F_GETFL);
  const bool set_here = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (set_here) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  WriteAll(fd, text, deadline);
  if (set_here) fcntl(fd, F_SETFL, flags);
}

}  // namespace harness::detail
