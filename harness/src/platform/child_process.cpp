#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "signal_name.h"

extern char** environ;

namespace harness::detail {

namespace {

// Without pidfds an end is only seen when WaitForAny wakes, so it wakes at
// least this often.
constexpr std::chrono::milliseconds kEndCheckTick{5};

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A pipe whose read end is the parent's, non-blocking, and whose write end
// is made the child's descriptor by the spawn's file actions; both are
// close-on-exec, so no other child inherits them.
bool MakePipe(int (&fds)[2], std::string& error) {
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  return true;
}

// Reads `fd` without waiting until it is empty or `limit` bytes are read;
// returns false at its end.
bool ReadAvailable(int fd, std::string& into, std::size_t limit) {
  char buffer[64 * 1024];
  while (limit > 0) {
    const ssize_t got = read(fd, buffer, std::min(sizeof buffer, limit));
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      limit -= static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

}  // namespace

std::string DescribeChildEnd(const ChildEnd& end) {
  if (end.server_lost) {
    return "its fork server stopped answering (" +
           std::to_string(kServerAnswerBound.count()) + "s)";
  }
  if (end.signaled) return std::string("signal ") + SignalName(end.code);
  return "exit status " + std::to_string(end.code);
}

std::unique_ptr<ChildProcess> ChildProcess::Start(
    const std::string& path, std::span<const std::string> argv,
    std::string& error, int input_fd, int extra_fd, int output_fd) {
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  if (output_fd < 0) {
    if (!MakePipe(output, error)) return nullptr;
    if (!MakePipe(errors, error)) {
      close(output[0]);
      close(output[1]);
      return nullptr;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
  }
  if (output_fd < 0) {
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    // The standard error the child inherits is already the one wanted.
    if (output_fd != STDERR_FILENO) {
      posix_spawn_file_actions_adddup2(&actions, output_fd, STDERR_FILENO);
    }
  }
  if (extra_fd >= 0) {
    // dup2 onto itself would leave it close-on-exec.
    const int moved = fcntl(extra_fd, F_DUPFD_CLOEXEC, kExtraDescriptor + 1);
    if (moved < 0) {
      error = std::string("cannot pass a descriptor: ") + std::strerror(errno);
      posix_spawn_file_actions_destroy(&actions);
      for (int* fd : {&output[0], &output[1], &errors[0], &errors[1]}) {
        CloseIfOpen(*fd);
      }
      return nullptr;
    }
    posix_spawn_file_actions_adddup2(&actions, moved, kExtraDescriptor);
    extra_fd = moved;
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0: a group of its own, led by the child.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes,
                                  args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseIfOpen(output[1]);
  CloseIfOpen(errors[1]);
  if (extra_fd >= 0) close(extra_fd);  // the copy the child got
  if (spawned != 0) {
    error = "cannot start " + path + ": " + std::strerror(spawned);
    CloseIfOpen(output[0]);
    CloseIfOpen(errors[0]);
    return nullptr;
  }
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return std::unique_ptr<ChildProcess>(
      new ChildProcess(pid, output[0], errors[0], pidfd));
}

ChildProcess::ChildProcess(pid_t pid, int output_fd, int error_fd, int pidfd,
                           int end_fd)
    : pid_(pid),
      output_fd_(output_fd),
      error_fd_(error_fd),
      pidfd_(pidfd),
      end_fd_(end_fd) {}

ChildProcess::~ChildProcess() {
  if (!end_ && !gone_at_) {
    Signal(SIGKILL);
    if (end_fd_ >= 0) {
      // The server answers every process it forked; its answer is read so
      // that the next one's is not taken for this one's.
      ReceiveEnd(/*wait=*/true);
    } else {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  CloseIfOpen(output_fd_);
  CloseIfOpen(error_fd_);
  CloseIfOpen(pidfd_);
}

bool ChildProcess::Read(Stream stream, std::string& into, std::size_t limit) {
  int& fd = stream == Stream::kOutput ? output_fd_ : error_fd_;
  if (fd < 0) return false;
  if (ReadAvailable(fd, into, limit)) return true;
  CloseIfOpen(fd);
  return false;
}

std::optional<ChildEnd> ChildProcess::Ended(std::string& output,
                                            std::string& error) {
  if (end_) return end_;
  if (end_fd_ >= 0) {
    if (!ReceiveEnd(/*wait=*/false) && !end_) {
      pollfd gone{pidfd_, POLLIN, 0};
      if (pidfd_ < 0 || poll(&gone, 1, 0) != 1) return std::nullopt;
      const auto now = std::chrono::steady_clock::now();
      if (!gone_at_) gone_at_ = now;
      if (now - *gone_at_ < kServerAnswerBound) return std::nullopt;
      end_ = ChildEnd{.server_lost = true};
    }
    Drain(output, error);
    return end_;
  }
  // WNOWAIT leaves the child a zombie, so its process and group ids cannot
  // be taken by a new process before the rest of its group is killed.
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info,
             WEXITED | WNOHANG | WNOWAIT) != 0 ||
      info.si_pid != pid_) {
    return std::nullopt;
  }
  Signal(SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  end_ = WIFSIGNALED(status) ? ChildEnd{true, WTERMSIG(status)}
                             : ChildEnd{false, WEXITSTATUS(status)};
  Drain(output, error);
  return end_;
}

bool ChildProcess::ReceiveEnd(bool wait) {
  ChildEndMessage message;
  ssize_t got = 0;
  do {
    got = recv(end_fd_, &message, sizeof message, wait ? 0 : MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof message)) {
    end_ = ChildEnd{message.signaled != 0, message.code};
    return true;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // The server has gone, and the process it forked with it (it dies with
  // its server); what its end was cannot be known.
  end_ = ChildEnd{true, SIGKILL};
  return false;
}

void ChildProcess::Drain(std::string& output, std::string& error) {
  // What the child wrote is in the pipes now; a process that escaped its
  // group may still hold their write ends, so nothing waits for their end.
  Read(Stream::kOutput, output);
  Read(Stream::kError, error);
  CloseIfOpen(output_fd_);
  CloseIfOpen(error_fd_);
  CloseIfOpen(pidfd_);
}

void ChildProcess::Signal(int signal) { kill(-pid_, signal); }

std::optional<std::uint64_t> ChildProcess::ResidentBytes() const {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid_));
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return std::nullopt;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  const int read = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  if (read != 2) return std::nullopt;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void ChildProcess::WaitForAny(std::span<ChildProcess* const> children,
                              std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  fds.reserve(children.size() * 4);
  bool ticks = false;
  for (const ChildProcess* child : children) {
    if (child->end_) continue;
    for (int fd : {child->output_fd_, child->error_fd_}) {
      if (fd >= 0 && child->watch_output_) fds.push_back({fd, POLLIN, 0});
    }
    // A forked process that is gone without its end reported stays
    // readable: its server's answer is waited for by the tick.
    const int pidfd = child->gone_at_ ? -1 : child->pidfd_;
    for (int fd : {pidfd, child->end_fd_}) {
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    if ((child->pidfd_ < 0 && child->end_fd_ < 0) || child->gone_at_) {
      ticks = true;
    }
  }
  // A negative timeout waits for ever, which a tick must cut short too.
  if (ticks && (timeout.count() < 0 || timeout > kEndCheckTick)) {
    timeout = kEndCheckTick;
  }
  const int wait_ms =
      timeout.count() < 0
          ? -1
          : static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                timeout.count(), std::numeric_limits<int>::max()));
  while (poll(fds.data(), fds.size(), wait_ms) < 0 && errno == EINTR) {
  }
}

bool DieWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return getppid() == parent;
}

bool DiesWithParentAlready() {
  int signal = 0;
  return prctl(PR_GET_PDEATHSIG, &signal) == 0 && signal == SIGKILL;
}

}  // namespace harness::detail
