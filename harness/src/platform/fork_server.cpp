#include "fork_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "orphans.h"

namespace harness::detail {

namespace {

// The largest request, well within what a socket message may hold.
constexpr std::size_t kMaxRequest = 64 * 1024;

// A request's first byte: fork with the arguments that follow, or start
// anew the command line in the memory file that comes with it, whose
// argument count follows.
constexpr char kForkRequest = 'f';
constexpr char kStartRequest = 's';

// The descriptors a request carries: the output and error write ends, and
// with a request to start anew its memory file.
constexpr int kMaxRequestFds = 3;

void AppendStrings(std::string& into, std::span<const std::string> strings) {
  for (const std::string& text : strings) {
    into.append(text);
    into.push_back('\0');
  }
}

// The server's first answer to a request: the forked process's id, or the
// errno of a fork that failed.
struct ForkedMessage {
  std::int32_t error = 0;
  std::int32_t pid = 0;
};

template <typename Message>
bool SendMessage(int socket, const Message& message) {
  ssize_t sent = 0;
  do {
    sent = send(socket, &message, sizeof message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof message);
}

// Receives one request: its bytes into `request`, its descriptors into
// `fds`, two for a fork and three to start anew. Returns false once the
// harness has closed its end, or on a request that is not one.
bool ReceiveRequest(std::string& request, int (&fds)[kMaxRequestFds]) {
  request.resize(kMaxRequest + 1);
  iovec io{request.data(), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)];
  msghdr header{};
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = recvmsg(STDIN_FILENO, &header, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  request.resize(static_cast<std::size_t>(got));
  const cmsghdr* message = CMSG_FIRSTHDR(&header);
  const std::size_t count = request[0] == kStartRequest ? 3 : 2;
  if (message == nullptr || message->cmsg_level != SOL_SOCKET ||
      message->cmsg_type != SCM_RIGHTS ||
      message->cmsg_len != CMSG_LEN(count * sizeof(int))) {
    return false;
  }
  fds[2] = -1;
  std::memcpy(fds, CMSG_DATA(message), count * sizeof(int));
  return request[0] == kForkRequest || request[0] == kStartRequest;
}

// The strings of `text` from `start` on, each ended by a NUL.
std::vector<std::string> Strings(const std::string& text, std::size_t start) {
  std::vector<std::string> strings;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1) {
    strings.emplace_back(text, start, end - start);
  }
  return strings;
}

// What the memory file `fd` holds; empty when it cannot be read.
std::string ReadAll(int fd) {
  std::string content;
  char buffer[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return "";
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

// A command line to start anew: the executable's path, then the arguments
// and the environment, each as a null-ended array into `strings`.
struct CommandLine {
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// Reads the command line of a request to start anew, whose argument count
// follows its first byte, from its memory file `fd`; false when the request
// is not one.
bool ReadCommandLine(const std::string& request, int fd, CommandLine& line) {
  const std::size_t count = std::strtoul(request.c_str() + 1, nullptr, 10);
  line.strings = Strings(ReadAll(fd), 0);
  line.argv.clear();
  line.envp.clear();
  if (line.strings.size() < 1 + count) return false;
  for (std::size_t i = 1; i < line.strings.size(); ++i) {
    (i <= count ? line.argv : line.envp).push_back(line.strings[i].data());
  }
  line.argv.push_back(nullptr);
  line.envp.push_back(nullptr);
  return true;
}

// The signals on which the server ends every process below it: SIGTERM,
// which the harness and the kernel send, and SIGHUP, which with SIGCONT
// the kernel sends a stopped server once the harness's death has left its
// process group orphaned, before it would see the SIGTERM.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

// What the harness's process had for kEndSignals, for the processes served.
using EndDispositions = struct sigaction[std::size(kEndSignals)];

// In a process the server just forked: makes it the test's as the request
// said, a process group of its own that dies with the server and has the
// harness's dispositions, its standard streams those of the request
// (`fds`) and /dev/null. Exits when the server has already gone.
void BecomeServed(pid_t server, const EndDispositions& harness,
                  const int (&fds)[kMaxRequestFds]) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &harness[i], nullptr);
  }
  if (getppid() != server) _exit(1);
  dup2(fds[0], STDOUT_FILENO);
  dup2(fds[1], STDERR_FILENO);
  close(fds[0]);
  close(fds[1]);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  dup2(null, STDIN_FILENO);
  close(null);
}

// Forks and executes `line` in the new process, as BecomeServed makes it,
// with no signal blocked. Returns its id, or -1 with `errno` set when it
// could not be forked or could not execute.
pid_t StartServed(pid_t server, const EndDispositions& harness,
                  const int (&fds)[kMaxRequestFds], const CommandLine& line) {
  // Tells the server why execve failed, and closes at a successful one.
  int failure[2];
  if (pipe2(failure, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(failure[0]);
    BecomeServed(server, harness, fds);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(line.strings[0].c_str(), line.argv.data(), line.envp.data());
    const int error = errno;
    while (write(failure[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  const int fork_error = errno;
  close(failure[1]);
  if (pid < 0) {
    close(failure[0]);
    errno = fork_error;
    return -1;
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(failure[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(failure[0]);
  if (got != static_cast<ssize_t>(sizeof error)) return pid;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  errno = error;
  return -1;
}

// Waits for the forked process `pid` to end, kills what is left of its
// group as ChildProcess::Ended does, and says how it ended.
ChildEndMessage Reap(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // What escaped its group: the orphans among its descendants, which are
  // the server's children now.
  EndChildrenExcept(nullptr, 0);
  ChildEndMessage end;
  end.signaled = WIFSIGNALED(status) ? 1 : 0;
  end.code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
  return end;
}

}  // namespace

std::unique_ptr<ForkServer> ForkServer::Start(const std::string& path,
                                              std::span<const std::string> argv,
                                              std::string& error) {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return nullptr;
  }
  // What the server prints itself, before it serves (a main hook's set-up,
  // say), goes to the harness's standard error as it is written: no pipe
  // that nobody reads fills up and stops it, and its standard output cannot
  // land inside the report. A harness without a standard error gives it
  // /dev/null.
  const bool has_stderr = fcntl(STDERR_FILENO, F_GETFD) >= 0;
  const int output =
      has_stderr ? STDERR_FILENO : open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::unique_ptr<ChildProcess> server =
      ChildProcess::Start(path, argv, error, sockets[1], -1, output);
  if (!has_stderr && output >= 0) close(output);
  close(sockets[1]);
  if (server == nullptr) {
    close(sockets[0]);
    return nullptr;
  }
  return std::unique_ptr<ForkServer>(
      new ForkServer(std::move(server), sockets[0]));
}

ForkServer::ForkServer(std::unique_ptr<ChildProcess> server, int socket)
    : server_(std::move(server)), socket_(socket) {}

ForkServer::~ForkServer() {
  // The server, waiting for a request, has nothing to finish: the
  // ChildProcess kills and reaps it.
  close(socket_);
}

bool ForkServer::Takes(std::span<const std::string> args) {
  std::size_t size = 0;
  for (const std::string& arg : args) size += arg.size() + 1;
  return size <= kMaxRequest;
}

std::unique_ptr<ChildProcess> ForkServer::Fork(
    std::span<const std::string> args, std::string& error, bool& held) {
  std::string body(1, kForkRequest);
  AppendStrings(body, args);
  return Request(body, -1, "the fork server cannot fork", error, held);
}

std::unique_ptr<ChildProcess> ForkServer::StartAnew(
    const std::string& path, std::span<const std::string> argv,
    const char* const* envp, std::string& error, bool& held) {
  held = false;
  std::string line = path;
  line.push_back('\0');
  AppendStrings(line, argv);
  for (const char* const* variable = envp; *variable != nullptr; ++variable) {
    line.append(*variable);
    line.push_back('\0');
  }
  const int file = memfd_create("orvane-command-line", MFD_CLOEXEC);
  if (file < 0) {
    error = std::string("cannot make a memory file: ") + std::strerror(errno);
    return nullptr;
  }
  for (std::size_t at = 0; at < line.size();) {
    const ssize_t wrote = write(file, line.data() + at, line.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = std::string("cannot write a memory file: ") +
              std::strerror(wrote < 0 ? errno : ENOSPC);
      close(file);
      return nullptr;
    }
    at += static_cast<std::size_t>(wrote);
  }
  const std::string body = kStartRequest + std::to_string(argv.size());
  std::unique_ptr<ChildProcess> process =
      Request(body, file, "cannot start " + path, error, held);
  close(file);
  return process;
}

std::unique_ptr<ChildProcess> ForkServer::Request(const std::string& body,
                                                  int extra_fd,
                                                  const std::string& refusal,
                                                  std::string& error,
                                                  bool& held) {
  held = false;
  int output[2];
  int errors[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(output[0]);
    close(output[1]);
    return nullptr;
  }
  const int sent_fds[kMaxRequestFds] = {output[1], errors[1], extra_fd};
  const std::size_t fd_count = extra_fd < 0 ? 2 : 3;
  iovec io{const_cast<char*>(body.data()), body.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof sent_fds)] = {};
  msghdr header{};
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = CMSG_SPACE(fd_count * sizeof(int));
  cmsghdr* message = CMSG_FIRSTHDR(&header);
  message->cmsg_level = SOL_SOCKET;
  message->cmsg_type = SCM_RIGHTS;
  message->cmsg_len = CMSG_LEN(fd_count * sizeof(int));
  std::memcpy(CMSG_DATA(message), sent_fds, fd_count * sizeof(int));
  ssize_t sent = 0;
  do {
    sent = sendmsg(socket_, &header, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  close(output[1]);
  close(errors[1]);
  ForkedMessage forked;
  ssize_t got = -1;
  bool answered = false;
  if (sent == static_cast<ssize_t>(body.size())) {
    // A server that was stopped or hangs does not answer: bounded.
    pollfd answer{socket_, POLLIN, 0};
    int ready = 0;
    do {
      ready = poll(&answer, 1,
                   static_cast<int>(
                       std::chrono::milliseconds(kServerAnswerBound).count()));
    } while (ready < 0 && errno == EINTR);
    answered = ready == 1;
    while (answered && (got = recv(socket_, &forked, sizeof forked, 0)) < 0 &&
           errno == EINTR) {
    }
  }
  if (got != static_cast<ssize_t>(sizeof forked) || forked.error != 0) {
    held = sent == static_cast<ssize_t>(body.size()) &&
           got != static_cast<ssize_t>(sizeof forked);
    error = got == static_cast<ssize_t>(sizeof forked)
                ? refusal + ": " + std::strerror(forked.error)
            : sent != static_cast<ssize_t>(body.size())
                ? "the fork server has ended"
            : answered ? "its fork server ended before it started the process"
                       : "its fork server did not answer within " +
                             std::to_string(kServerAnswerBound.count()) + "s";
    close(output[0]);
    close(errors[0]);
    return nullptr;
  }
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, forked.pid, 0));
  return std::unique_ptr<ChildProcess>(
      new ChildProcess(forked.pid, output[0], errors[0], pidfd, socket_));
}

// The server's kEndSignals, which its harness's end sends, as does the
// kernel when the harness dies however it dies: what the process it forked
// or started anew started, it ends too, and what escapes meanwhile becomes
// its child and is ended in a later round.
void EndServer(int) {
  EndChildrenExcept(nullptr, 0);
  _exit(0);
}

std::vector<std::string> ServeForks() {
  const pid_t server = getpid();
  BecomeSubreaper();
  struct sigaction end_server {};
  end_server.sa_handler = &EndServer;
  sigemptyset(&end_server.sa_mask);
  for (const int signal : kEndSignals) sigaddset(&end_server.sa_mask, signal);
  EndDispositions harness{};
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &end_server, &harness[i]);
  }
  // The harness's end comes as SIGTERM from here on, caught, instead of the
  // SIGKILL that the server's start arranged after it checked its parent
  // (BecomeChild): there is no moment at which that end would go unseen.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::string request;
  int fds[kMaxRequestFds];
  CommandLine line;
  while (ReceiveRequest(request, fds)) {
    const bool anew = request[0] == kStartRequest;
    const bool readable = !anew || ReadCommandLine(request, fds[2], line);
    if (anew) close(fds[2]);
    ForkedMessage forked;
    pid_t pid = -1;
    int gate[2] = {-1, -1};
    if (!readable) {
      errno = EINVAL;
    } else if (anew) {
      pid = StartServed(server, harness, fds, line);
    } else {
      // The process waits until the server has answered, when the server
      // closes the gate's write end, before it runs anything that a server
      // yet to answer would miss: a test that stops its server, say.
      if (pipe2(gate, O_CLOEXEC) == 0) {
        // Nothing buffered may be written twice, once by each process.
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
          close(gate[1]);
          BecomeServed(server, harness, fds);
          char none;
          while (read(gate[0], &none, 1) < 0 && errno == EINTR) {
          }
          close(gate[0]);
          return Strings(request, 1);
        }
        const int error = errno;
        close(gate[0]);
        // In the group of its own before the harness may signal the group.
        if (pid > 0) setpgid(pid, pid);
        if (pid < 0) close(gate[1]);
        errno = error;
      }
    }
    forked.error = pid < 0 ? errno : 0;
    close(fds[0]);
    close(fds[1]);
    if (pid < 0) {
      if (!SendMessage(STDIN_FILENO, forked)) break;
      continue;
    }
    forked.pid = pid;
    const bool answered = SendMessage(STDIN_FILENO, forked);
    if (!anew) close(gate[1]);
    if (!answered) break;
    if (!SendMessage(STDIN_FILENO, Reap(pid))) break;
  }
  EndChildrenExcept(nullptr, 0);
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace harness::detail
