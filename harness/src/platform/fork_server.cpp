#include "fork_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include <utility>

#include "orphans.h"

namespace harness::detail {

namespace {

// The largest request, well within what a socket message may hold.
constexpr std::size_t kMaxRequest = 64 * 1024;

std::string Request(std::span<const std::string> args) {
  std::string request;
  for (const std::string& arg : args) {
    request.append(arg);
    request.push_back('\0');
  }
  return request;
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

// Receives one request: its bytes into `request`, its two descriptors into
// `fds`. Returns false once the harness has closed its end, or on a request
// that is not one.
bool ReceiveRequest(std::string& request, int (&fds)[2]) {
  request.resize(kMaxRequest);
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
  if (message == nullptr || message->cmsg_level != SOL_SOCKET ||
      message->cmsg_type != SCM_RIGHTS ||
      message->cmsg_len != CMSG_LEN(sizeof fds)) {
    return false;
  }
  std::memcpy(fds, CMSG_DATA(message), sizeof fds);
  return true;
}

// The arguments of a request: strings each ended by a NUL.
std::vector<std::string> Arguments(const std::string& request) {
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t end; (end = request.find('\0', start)) != std::string::npos;
       start = end + 1) {
    args.emplace_back(request, start, end - start);
  }
  return args;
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
  held = false;
  std::string request = Request(args);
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
  const int sent_fds[2] = {output[1], errors[1]};
  iovec io{request.data(), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof sent_fds)] = {};
  msghdr header{};
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  cmsghdr* message = CMSG_FIRSTHDR(&header);
  message->cmsg_level = SOL_SOCKET;
  message->cmsg_type = SCM_RIGHTS;
  message->cmsg_len = CMSG_LEN(sizeof sent_fds);
  std::memcpy(CMSG_DATA(message), sent_fds, sizeof sent_fds);
  ssize_t sent = 0;
  do {
    sent = sendmsg(socket_, &header, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  close(output[1]);
  close(errors[1]);
  ForkedMessage forked;
  ssize_t got = -1;
  bool answered = false;
  if (sent == static_cast<ssize_t>(request.size())) {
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
    held = sent == static_cast<ssize_t>(request.size()) &&
           got != static_cast<ssize_t>(sizeof forked);
    error = got == static_cast<ssize_t>(sizeof forked)
                ? std::string("the fork server cannot fork: ") +
                      std::strerror(forked.error)
            : sent != static_cast<ssize_t>(request.size())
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

// The server's SIGTERM, which its harness's end sends, as does the kernel
// when the harness dies: what the process it forked started, it ends too.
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
  struct sigaction harness_term {};
  sigaction(SIGTERM, &end_server, &harness_term);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::string request;
  int fds[2];
  while (ReceiveRequest(request, fds)) {
    // Nothing buffered may be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      sigaction(SIGTERM, &harness_term, nullptr);
      if (getppid() != server) _exit(1);
      dup2(fds[0], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
      dup2(null, STDIN_FILENO);
      close(null);
      return Arguments(request);
    }
    close(fds[0]);
    close(fds[1]);
    ForkedMessage forked;
    if (pid < 0) {
      forked.error = errno;
      if (!SendMessage(STDIN_FILENO, forked)) break;
      continue;
    }
    // In the group of its own before the harness may signal the group.
    setpgid(pid, pid);
    forked.pid = pid;
    if (!SendMessage(STDIN_FILENO, forked)) break;
    if (!SendMessage(STDIN_FILENO, Reap(pid))) break;
  }
  EndChildrenExcept(nullptr, 0);
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace harness::detail
