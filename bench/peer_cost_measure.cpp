// Runs one command and prints what it cost, for bench/peer_cost.sh:
//
//   peer_cost_measure [-t SECONDS] [-c SECONDS] [-o FILE] -- COMMAND [ARG...]
//
// prints one line, "WALL USER SYS MAXRSS STATUS": the wall time, the user and
// system CPU time of the command and of every process it waited for, in
// seconds, its peak resident size in KiB, and its exit status, "signalN" or
// "timeout". Standard output goes to FILE (default /dev/null), standard
// input is /dev/null. After -t SECONDS of wall time the command's process
// group is killed; -c SECONDS bounds the CPU time of each of its processes
// (RLIMIT_CPU), which on a loaded machine bounds a compile by its own work
// rather than by its neighbours'. Either limit reached shows as "timeout".
// The times come from wait4, so they are exact to the kernel's accounting,
// which a shell's `time` rounds to milliseconds.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: peer_cost_measure [-t SECONDS] [-c SECONDS] [-o FILE] "
               "-- COMMAND [ARG...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  double limit = 0;
  double cpu_limit = 0;
  const char* output = "/dev/null";
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    }
    if (first + 1 >= argc) Usage();
    if (std::strcmp(argv[first], "-t") == 0) {
      limit = std::atof(argv[++first]);
    } else if (std::strcmp(argv[first], "-c") == 0) {
      cpu_limit = std::atof(argv[++first]);
    } else if (std::strcmp(argv[first], "-o") == 0) {
      output = argv[++first];
    } else {
      Usage();
    }
  }
  if (first >= argc) Usage();

  // The signals stay blocked so that sigtimedwait can wait for them with a
  // bound. An interrupt, or the end of the script that started us, stops the
  // command too: it runs in a group of its own, which a terminal's ^C or the
  // script's own end does not reach.
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  sigaddset(&waited, SIGINT);
  sigaddset(&waited, SIGTERM);
  sigaddset(&waited, SIGHUP);
  sigprocmask(SIG_BLOCK, &waited, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("peer_cost_measure: fork");
    return 2;
  }
  if (pid == 0) {
    // Its own group, so that a timeout also stops what it started.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, 0);
    if (cpu_limit > 0) {
      // SIGXCPU at the limit, SIGKILL a second later for one that ignores it.
      const auto seconds = static_cast<rlim_t>(std::ceil(cpu_limit));
      const rlimit cpu{seconds, seconds + 1};
      setrlimit(RLIMIT_CPU, &cpu);
    }
    sigprocmask(SIG_UNBLOCK, &waited, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
      std::perror("peer_cost_measure: open");
      _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "peer_cost_measure: cannot run %s: %s\n", argv[first],
                 std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);

  bool timed_out = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      std::perror("peer_cost_measure: wait4");
      return 2;
    }
    if (limit > 0 && Now() - start >= limit) {
      timed_out = true;
      kill(-pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    timespec wait{1, 0};
    if (limit > 0) {
      const double left = limit - (Now() - start);
      const double bounded = left < 0 ? 0 : left;
      wait.tv_sec = static_cast<time_t>(bounded);
      wait.tv_nsec =
          static_cast<long>((bounded - static_cast<double>(wait.tv_sec)) * 1e9);
    }
    const int received = sigtimedwait(&waited, nullptr, &wait);
    if (received == SIGINT || received == SIGTERM || received == SIGHUP) {
      kill(-pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      return 128 + received;
    }
  }
  const double wall = Now() - start;
  // A compiler driver reports its compiler's SIGXCPU as a failure of its own,
  // so a failure that used up about the CPU time allowed (the kernel checks
  // at its ticks) counts as reaching the limit.
  const double cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  const bool failed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (cpu_limit > 0 && failed &&
      ((WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) ||
       cpu >= 0.9 * cpu_limit)) {
    timed_out = true;
  }

  std::printf("%.6f %.6f %.6f %ld ", wall, Seconds(usage.ru_utime),
              Seconds(usage.ru_stime), usage.ru_maxrss);
  if (timed_out) {
    std::printf("timeout\n");
  } else if (WIFSIGNALED(status)) {
    std::printf("signal%d\n", WTERMSIG(status));
  } else {
    std::printf("%d\n", WEXITSTATUS(status));
  }
  return 0;
}
