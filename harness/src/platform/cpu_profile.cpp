/*
 * Runs perf as a child process and sorts its samples by the span they belong to. Start spawns perf
 * and waits for its first answer; after that, Command writes each order to one FIFO and waits for
 * the reply on another. Switch closes off a span: it has perf end its file and renames that file
 * to a piece with its owner. Finish stops perf and converts the kept pieces, in order, into the
 * output path. The methods called on a started profile share one mutex, and a first failure sets
 * broken_, which blocks further commands until Finish reports it.
 */
#include "cpu_profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

// perf answers a command within milliseconds; these bounds only keep a
// stopped perf from hanging the run.
constexpr std::chrono::seconds kStartBound{30};
// Bounds both the reply to a command and the wait for a file after SIGUSR2.
constexpr std::chrono::seconds kAnswerBound{10};

// Does not own the profile: whoever sets it must clear it before the object is destroyed.
std::atomic<CpuProfile*> active_profile{nullptr};

std::string FindInPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive so that an empty last entry counts too: "/bin:" tries /bin, then start
  // equals the size and the empty rest becomes the current directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// What perf said on standard error, on one line: its lines joined, the
// "Error:" heading and blank lines left out.
std::string PerfSaid(const std::string& path) {
  std::istringstream text(ReadFile(path));
  std::string said;
  std::string line;
  while (std::getline(text, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
      line.pop_back();
    }
    if (line.empty() || line == "Error:") continue;
    if (!said.empty()) said += ' ';
    said += line;
    // Checked after a line is added, so the text may pass 300 characters by part of its last line.
    if (said.size() > 300) break;
  }
  return said;
}

// Why perf could not open its events, when the kernel's setting says so.
std::string ParanoidHint() {
  std::ifstream file("/proc/sys/kernel/perf_event_paranoid");
  int level = 0;
  if (!(file >> level) || level <= 2 || geteuid() == 0) return "";
  return "; kernel.perf_event_paranoid is " + std::to_string(level) +
         " here, and a process may profile itself only at 2 or below "
         "(sysctl kernel.perf_event_paranoid=2)";
}

// The program is args[0], taken as a path without a PATH search, hence FindInPath before it. The
// caller must wait for the returned process.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out,
            const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Appended, not truncated: perf record and each perf inject share one error file.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// Waits for `pid` to end and returns its wait status, or -1.
int WaitFor(pid_t pid) {
  int status = 0;
  // A handled signal can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The files perf has written in `dir` under the name `prefix`.<timestamp>.
std::vector<std::string> Written(const std::string& dir,
                                 const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      // Needs at least one character after the dot: with the prefix "span", "span.1" matches,
      // while "span" and "span." do not.
      if (name.size() > prefix.size() + 1 && name.starts_with(prefix + ".")) {
        names.push_back(name);
      }
    }
    closedir(listing);
  }
  return names;
}

}  // namespace

CpuProfile* ActiveCpuProfile() { return active_profile.load(); }
void SetActiveCpuProfile(CpuProfile* profile) { active_profile.store(profile); }

std::unique_ptr<CpuProfile> CpuProfile::Start(const std::string& path,
                                              std::string& error) {
  const std::string perf = FindInPath("perf");
  if (perf.empty()) {
    error =
        "-test.cpuprofile records with perf, which is not installed here "
        "(Debian package linux-perf)";
    return nullptr;
  }
  // From here on an early return destroys this object, and its destructor undoes just what the
  // fields record so far: the process, the FIFOs, the folder.
  std::unique_ptr<CpuProfile> profile(new CpuProfile);
  profile->path_ = path;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                    "/orvane-profile-XXXXXX";
  // Replaces the X's in place, so dir holds the real name afterwards. dir_ is set only once the
  // folder exists, which keeps the destructor from touching anything else.
  if (mkdtemp(dir.data()) == nullptr) {
    error = "-test.cpuprofile: cannot make a folder for perf's files: " +
            std::string(std::strerror(errno));
    return nullptr;
  }
  profile->dir_ = dir;
  const std::string control = dir + "/control";
  const std::string ack = dir + "/ack";
  // Opened for reading and writing, so that neither end waits for perf.
  if (mkfifo(control.c_str(), 0600) != 0 || mkfifo(ack.c_str(), 0600) != 0 ||
      (profile->control_ = open(control.c_str(), O_RDWR | O_CLOEXEC)) < 0 ||
      (profile->ack_ = open(ack.c_str(), O_RDWR | O_CLOEXEC)) < 0) {
    error = "-test.cpuprofile: cannot make perf's control FIFOs: " +
            std::string(std::strerror(errno));
    return nullptr;
  }
  // With -D -1 perf samples nothing until it is told "enable". Output switched by a signal gets a
  // timestamp after the name given to -o, which is what Written looks for.
  profile->perf_ =
      Spawn({perf, "record", "-e", "cpu-clock", "-g", "-D", "-1", "-p",
             std::to_string(getpid()), "--switch-output=signal",
             "--control=fifo:" + control + "," + ack, "-o", dir + "/span"},
            "/dev/null", dir + "/perf.err");
  if (profile->perf_ < 0) {
    error = "-test.cpuprofile: cannot start " + perf + ": " +
            std::string(std::strerror(errno));
    return nullptr;
  }
  // perf answers once its events are open and it is reading its commands.
  if (write(profile->control_, "ping\n", 5) != 5) {
    error = "-test.cpuprofile: cannot write to perf's control FIFO";
    return nullptr;
  }
  const auto deadline = Clock::now() + kStartBound;
  while (true) {
    pollfd answer{profile->ack_, POLLIN, 0};
    // Waits in slices of 100 ms to look in between whether perf has ended. The FIFO would not show
    // that, since this process holds its writing end open as well.
    if (poll(&answer, 1, 100) == 1) {
      char text[16];
      if (read(profile->ack_, text, sizeof text) > 0) break;
    }
    int status = 0;
    if (waitpid(profile->perf_, &status, WNOHANG) == profile->perf_) {
      // Already reaped, so the destructor must not signal this number, which may by then belong to
      // another process.
      profile->perf_ = -1;
      const std::string said = PerfSaid(dir + "/perf.err");
      error = "-test.cpuprofile: perf record could not start" +
              (said.empty() ? std::string() : ": " + said) + ParanoidHint();
      return nullptr;
    }
    if (Clock::now() > deadline) {
      error = "-test.cpuprofile: perf record did not answer within " +
              std::to_string(kStartBound.count()) + " s";
      return nullptr;
    }
  }
  return profile;
}

CpuProfile::~CpuProfile() {
  if (perf_ > 0) {
    kill(perf_, SIGKILL);
    // perf must be gone before the folder is emptied, or it could still add a file and make rmdir
    // fail.
    WaitFor(perf_);
  }
  if (control_ >= 0) close(control_);
  if (ack_ >= 0) close(ack_);
  if (!dir_.empty()) {
    if (DIR* listing = opendir(dir_.c_str())) {
      while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") unlink((dir_ + "/" + name).c_str());
      }
      closedir(listing);
    }
    rmdir(dir_.c_str());
  }
}

// Sends one command and waits for its answer, whose text is not looked at. The caller holds
// mutex_.
bool CpuProfile::Command(const char* command) {
  // After a missed answer, a late one would be taken for the reply to the next command, so nothing
  // more is sent.
  if (broken_) return false;
  std::string line = std::string(command) + "\n";
  if (write(control_, line.data(), line.size()) !=
      static_cast<ssize_t>(line.size())) {
    broken_ = true;
    broken_why_ = "its control FIFO could not be written";
    return false;
  }
  pollfd answer{ack_, POLLIN, 0};
  const int timeout_ms =
      static_cast<int>(std::chrono::milliseconds(kAnswerBound).count());
  char text[16];
  if (poll(&answer, 1, timeout_ms) != 1 || read(ack_, text, sizeof text) <= 0) {
    broken_ = true;
    broken_why_ = "it did not answer \"" + std::string(command) + "\"";
    return false;
  }
  return true;
}

// Hands the samples since the last switch to owner_, then makes next_owner the owner. The caller
// holds mutex_ and has turned the events off. Without samples there is no file to wait for, and
// only the owner changes.
void CpuProfile::Switch(std::uint64_t next_owner) {
  // perf reads the samples of its buffers at the top of each turn of its
  // loop, and switches files after that; one more command answered makes
  // sure that a turn has read all that the span sampled.
  if (!broken_ && sampled_ && Command("ping")) {
    kill(perf_, SIGUSR2);
    const auto deadline = Clock::now() + kAnswerBound;
    std::vector<std::string> files;
    while ((files = Written(dir_, "span")).empty()) {
      if (Clock::now() > deadline) {
        broken_ = true;
        broken_why_ = "it wrote no file when asked to switch to a new one";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const std::string& name : files) {
      const std::string from = dir_ + "/" + name;
      // Owner 0 stands for samples nobody wants; DropSoFar sets it for that purpose.
      if (owner_ == 0) {
        unlink(from.c_str());
        continue;
      }
      // The count of pieces gives each a new name, piece-0 first, and one that Written no longer
      // finds, so the next switch does not mistake it for a new file.
      const std::string to = dir_ + "/piece-" + std::to_string(pieces_.size());
      if (rename(from.c_str(), to.c_str()) == 0) {
        pieces_.push_back({to, owner_});
      }
    }
  }
  sampled_ = false;
  owner_ = next_owner;
}

void CpuProfile::Begin(std::uint64_t span) {
  const std::lock_guard lock(mutex_);
  BeginLocked(span);
}

void CpuProfile::BeginLocked(std::uint64_t span) {
  // One span may start and stop its timer many times and still fill one file. Enable(7), Disable,
  // Enable(7) causes no switch in between; a following Enable(8) turns the file into a piece of 7.
  if (span == owner_) return;
  // Off while perf switches files, so that the file it ends holds only the
  // span before.
  if (enabled_) Command("disable");
  enabled_ = false;
  Switch(span);
}

// Works without a Begin before it, but then the switch of files happens here, just as the timer
// starts.
void CpuProfile::Enable(std::uint64_t span) {
  const std::lock_guard lock(mutex_);
  BeginLocked(span);
  if (!enabled_ && Command("enable")) {
    enabled_ = true;
    sampled_ = true;
  }
}

// Leaves sampled_ set, so that the next Switch still collects what was sampled.
void CpuProfile::Disable() {
  const std::lock_guard lock(mutex_);
  if (enabled_) Command("disable");
  enabled_ = false;
}

// Switches with owner 0, which deletes the file, and passes the real owner as the next one. For
// span 7 the owner goes 7, 0, 7, and sampling resumes if it was on.
void CpuProfile::DropSoFar() {
  const std::lock_guard lock(mutex_);
  const bool was_enabled = enabled_;
  if (was_enabled) Command("disable");
  enabled_ = false;
  const std::uint64_t owner = owner_;
  owner_ = 0;
  Switch(owner);
  if (was_enabled && Command("enable")) {
    enabled_ = true;
    sampled_ = true;
  }
}

void CpuProfile::Keep(std::uint64_t span) {
  const std::lock_guard lock(mutex_);
  kept_.insert(span);
}

bool CpuProfile::Finish(std::string& error, bool& empty) {
  const std::lock_guard lock(mutex_);
  empty = false;
  if (enabled_) Command("disable");
  enabled_ = false;
  // On SIGINT perf writes what it has as one more file and ends.
  if (perf_ > 0) {
    kill(perf_, SIGINT);
    WaitFor(perf_);
    perf_ = -1;
  }
  sampled_ = false;
  // perf has ended, so the files are complete. What is left belongs to the last span, which no
  // Switch has collected.
  for (const std::string& name : Written(dir_, "span")) {
    const std::string file = dir_ + "/" + name;
    if (owner_ != 0 && kept_.contains(owner_)) {
      pieces_.push_back({file, owner_});
    }
  }
  if (broken_) {
    const std::string said = PerfSaid(dir_ + "/perf.err");
    error =
        "-test.cpuprofile: perf record failed during the run: " + broken_why_ +
        (said.empty() ? std::string() : " (" + said + ")");
    return false;
  }
  // Each piece in perf's pipe format; one after another they read as one
  // stream once the later ones lose their 16-byte pipe header.
  std::FILE* out = nullptr;
  const std::string perf = FindInPath("perf");
  for (const Piece& piece : pieces_) {
    // Keep may come after a span's file was set aside, so the choice is made only here. Files of
    // other spans stay in the folder until the destructor removes it.
    if (!kept_.contains(piece.owner)) continue;
    const std::string pipe = piece.file + ".pipe";
    const pid_t inject = Spawn({perf, "inject", "-i", piece.file, "-o", "-"},
                               pipe, dir_ + "/perf.err");
    const int status = inject < 0 ? -1 : WaitFor(inject);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error =
          "-test.cpuprofile: perf inject could not read what perf record "
          "wrote: " +
          PerfSaid(dir_ + "/perf.err");
      if (out != nullptr) std::fclose(out);
      return false;
    }
    const std::string stream = ReadFile(pipe);
    constexpr std::size_t kPipeHeader = 16;
    if (stream.size() < kPipeHeader) continue;
    // Opened at the first usable piece, so a run without one leaves path_ untouched.
    if (out == nullptr && (out = std::fopen(path_.c_str(), "wb")) == nullptr) {
      error = "-test.cpuprofile: cannot write " + path_ + ": " +
              std::strerror(errno);
      return false;
    }
    // Position 0 means that this is the first piece, written whole. Streams of 1000 and 600 bytes
    // give 1000 + 584 = 1584 bytes.
    const std::size_t from = std::ftell(out) == 0 ? 0 : kPipeHeader;
    std::fwrite(stream.data() + from, 1, stream.size() - from, out);
  }
  if (out == nullptr) {
    empty = true;
    return true;
  }
  if (std::fclose(out) != 0) {
    error =
        "-test.cpuprofile: cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace harness::detail
