#include "orphans.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace harness::detail {

namespace {

constexpr std::size_t kMaxChildren = 256;
constexpr int kMaxRounds = 1000;

// Appends the decimal `value` to `path` at `at`; returns the new end.
std::size_t AppendNumber(char* path, std::size_t at, long value) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) path[at++] = digits[--count];
  return at;
}

std::size_t AppendText(char* path, std::size_t at, const char* text) {
  while (*text != '\0') path[at++] = *text++;
  return at;
}

// Adds the pids that /proc/self/task/<tid>/children lists to `pids`.
void ReadChildrenOf(long tid, pid_t* pids, std::size_t& count) {
  char path[64];
  std::size_t at = AppendText(path, 0, "/proc/self/task/");
  at = AppendNumber(path, at, tid);
  at = AppendText(path, at, "/children");
  path[at] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[4096];
  long pid = 0;
  bool digits = false;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c >= '0' && c <= '9') {
        pid = pid * 10 + (c - '0');
        digits = true;
      } else if (digits) {
        if (count < kMaxChildren) pids[count++] = static_cast<pid_t>(pid);
        pid = 0;
        digits = false;
      }
    }
  }
  if (digits && count < kMaxChildren) pids[count++] = static_cast<pid_t>(pid);
  close(fd);
}

// The children of every thread of this process, into `pids`.
std::size_t Children(pid_t* pids) {
  std::size_t count = 0;
  const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  alignas(8) char buffer[4096];
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      long tid = 0;
      const char* name = entry->d_name;
      if (*name < '0' || *name > '9') continue;
      while (*name >= '0' && *name <= '9') tid = tid * 10 + (*name++ - '0');
      ReadChildrenOf(tid, pids, count);
    }
  }
  close(fd);
  return count;
}

bool Kept(pid_t pid, const pid_t* keep, std::size_t keep_count) {
  for (std::size_t i = 0; i < keep_count; ++i) {
    if (keep[i] == pid) return true;
  }
  return false;
}

}  // namespace

bool BecomeSubreaper() { return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

std::size_t EndChildrenExcept(const pid_t* keep, std::size_t keep_count) {
  // On the stack: the run's end may call this on one thread while the run
  // calls it on another.
  pid_t pids[kMaxChildren];
  std::size_t ended = 0;
  for (int round = 0; round < kMaxRounds; ++round) {
    const std::size_t count = Children(pids);
    std::size_t killed = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const pid_t pid = pids[i];
      if (Kept(pid, keep, keep_count)) continue;
      // Its group first, which a daemon that called setsid leads, so that
      // nothing of the group starts more meanwhile.
      if (getpgid(pid) == pid) kill(-pid, SIGKILL);
      if (kill(pid, SIGKILL) != 0) continue;
      int status = 0;
      while (waitpid(pid, &status, __WALL) < 0 && errno == EINTR) {
      }
      ++killed;
    }
    ended += killed;
    if (killed == 0) break;
  }
  return ended;
}

}  // namespace harness::detail
