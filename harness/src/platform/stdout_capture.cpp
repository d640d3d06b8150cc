#include "stdout_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "abrupt_end.h"
#include "crash_report.h"
#include "large_table.h"
#include "report_stream.h"

namespace harness::detail {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kPipeSize = 1024 * 1024;
constexpr std::size_t kStdioBufferSize = 64 * 1024;
// How long the last words wait for a thread holding the lock to leave it.
constexpr std::int64_t kLongestWaitForHolder = 200'000'000;
// A line longer than this is handed on in pieces, so that a test printing
// without line feeds cannot make the harness hold all of it.
constexpr std::size_t kMaxPending = 64 * 1024;

// Moves `fd` to a descriptor above the standard three, close-on-exec. When
// standard input or output was closed at the start, a new pipe could
// otherwise take their numbers, and a test reading its standard input would
// read the harness's pipe.
int MoveAboveStandard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

bool MakePipe(int (&fds)[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fds[0] = MoveAboveStandard(fds[0]);
  fds[1] = MoveAboveStandard(fds[1]);
  return fds[0] >= 0 && fds[1] >= 0;
}

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// The length of `text` without a UTF-8 sequence that starts in its last
// three bytes but does not end within it.
std::size_t WithoutCutSequence(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    if (c >= 0xC0) {
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (length > back) return text.size() - back;
    }
    break;
  }
  return text.size();
}

// Gives stdout a larger buffer than the page that stdio takes for a pipe:
// a test that prints a lot then costs the capture's reader one wakeup per
// buffer, and itself one write, instead of one per 4 KiB. Only while stdout
// has no buffer yet (glibc's allocates at the first output): one that
// exists may hold output, or be what the program chose.
void EnlargeStdioBuffer() {
#ifdef __GLIBC__
  // It outlives the capture, since stdout keeps it.
  HARNESS_LARGE_TABLE static char buffer[kStdioBufferSize];
  if (__fbufsize(stdout) == 0 && __flbf(stdout) == 0) {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
#endif
}

}  // namespace

std::unique_ptr<StdoutCapture> StdoutCapture::Start(Output output, Idle idle,
                                                    std::string& error) {
  int data[2];
  int wake[2];
  if (!MakePipe(data)) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  if (!MakePipe(wake)) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    CloseAll({data[0], data[1]});
    return nullptr;
  }
  fcntl(data[0], F_SETFL, O_NONBLOCK);
  // Room for a test that prints a lot to go on while the reader turns what
  // it printed into events; the kernel may refuse, and the default works.
  fcntl(data[0], F_SETPIPE_SZ, kPipeSize);
  // From here on the destructor closes the descriptors.
  std::unique_ptr<StdoutCapture> capture(new StdoutCapture(
      std::move(output), std::move(idle), data[0], wake[0], wake[1]));
  try {
    capture->reader_ = std::thread(&StdoutCapture::ReaderLoop, capture.get());
  } catch (const std::system_error& e) {
    error = std::string("cannot start a thread: ") + e.what();
    close(data[1]);
    return nullptr;
  }

  // stdio is not flushed first: what it still holds (text printed before the
  // capture, while the program started) goes into the pipe with the rest
  // and becomes output, instead of reaching the report's stream raw. dup2
  // leaves descriptor 1 inheritable, so that what child processes of a
  // test print is captured too.
  const bool redirected = dup2(data[1], STDOUT_FILENO) >= 0;
  if (!redirected) {
    error =
        std::string("cannot redirect standard output: ") + std::strerror(errno);
  }
  close(data[1]);
  if (!redirected) return nullptr;
  capture->redirected_ = true;
  SetStandardOutputCaptured(true);
  EnlargeStdioBuffer();
  return capture;
}

StdoutCapture::StdoutCapture(Output output, Idle idle, int read_fd,
                             int wake_read_fd, int wake_write_fd)
    : output_(std::move(output)),
      idle_(std::move(idle)),
      read_fd_(read_fd),
      wake_read_fd_(wake_read_fd),
      wake_write_fd_(wake_write_fd),
      buffer_(new char[kBufferSize]) {
  // Room for a full piece and a full read, so that capturing does not
  // allocate while a benchmark is measured.
  pending_.reserve(kMaxPending + kBufferSize);
}

StdoutCapture::~StdoutCapture() {
  if (redirected_) {
    Synced([] {});
    // Closes the harness's write end of the pipe. A child process that
    // inherited it may keep it open, so the reader is told to stop rather
    // than left waiting for the end of the pipe.
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) close(STDOUT_FILENO);
    SetStandardOutputCaptured(false);
  }
  if (reader_.joinable()) {
    (void)!write(wake_write_fd_, "", 1);
    reader_.join();
  }
  if (redirected_) {
    const Section section(*this);
    ReadPipe();
    HandOnPending();
    idle_();
  }
  CloseAll({read_fd_, wake_read_fd_, wake_write_fd_});
}

// A thread that comes once the run is ending stops before it takes the
// lock, which the end's own thread may still need; so does one that waited
// for the lock while the end began, which the end may not wait for.
StdoutCapture::Section::Section(StdoutCapture& capture) : capture_(capture) {
  ParkIfEnding();
  lock_ = std::unique_lock(capture.mutex_);
  capture_.holder_.store(ThisThreadId());
  if (ParkingDue()) {
    capture_.holder_.store(0);
    lock_.unlock();
    Park();
  }
  // What it hands on while it holds the lock is not in the pipe any more,
  // so it finishes, and the end waits for it.
  defer_.emplace();
}

StdoutCapture::Section::~Section() {
  defer_.reset();
  capture_.holder_.store(0);
  lock_.unlock();
  ParkIfEnding();
}

bool StdoutCapture::WaitForHolderAtEnd() {
  const pid_t self = ThisThreadId();
  return WaitWhile(
      [this, self] {
        const pid_t holder = holder_.load();
        return holder != 0 && holder != self;
      },
      kLongestWaitForHolder);
}

void StdoutCapture::DrainAtEnd(EndOutput output, void* data) {
  // Static: the alternate signal stack is small. Room for the open line,
  // which is at most kMaxPending, and a read after it.
  HARNESS_LARGE_TABLE static char chunk[kMaxPending + kBufferSize];
  // The bytes at the start of `chunk` not handed on yet: a line goes on in
  // the next read, and is handed on whole, as a line written before the end.
  std::size_t held = 0;
  // A holder that did not leave may be changing the open line.
  if (WaitForHolderAtEnd()) {
    held = std::min(pending_.size(), kMaxPending);
    std::memcpy(chunk, pending_.data(), held);
  }
  for (;;) {
    const ssize_t got = read(read_fd_, chunk + held, kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held += static_cast<std::size_t>(got);
    std::size_t whole = held;
    while (whole > 0 && chunk[whole - 1] != '\n') --whole;
    // A line longer than kMaxPending goes out in pieces, as the reader hands
    // it on.
    if (held - whole > kMaxPending) whole = held;
    if (whole == 0) continue;
    output(data, std::string_view(chunk, whole));
    std::memmove(chunk, chunk + whole, held - whole);
    held -= whole;
  }
  // Then what stdio holds, which was printed after all that the pipe held.
  const std::string_view stdio = TakePendingStandardOutput();
  if (stdio.size() > sizeof chunk - held) {
    output(data, std::string_view(chunk, held));
    held = 0;
    output(data, stdio);
  } else if (!stdio.empty()) {
    std::memcpy(chunk + held, stdio.data(), stdio.size());
    held += stdio.size();
  }
  if (held > 0) output(data, std::string_view(chunk, held));
}

void StdoutCapture::HandOnAllAtEnd() {
  ReadPipe();
  Consume(TakePendingStandardOutput());
  HandOnPending();
}

void StdoutCapture::ReaderLoop() {
  pollfd fds[2] = {{read_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      const Section section(*this);
      // At the end of the pipe poll would report it again at once; a
      // negative descriptor makes poll leave it alone.
      if (!ReadPipe(kBufferSize)) fds[0].fd = -1;
      // Not between two buffers of a pipe that holds more.
      if (fds[0].fd < 0 || Available() == 0) idle_();
    }
  }
}

std::size_t StdoutCapture::Available() const {
  int available = 0;
  if (ioctl(read_fd_, FIONREAD, &available) != 0 || available < 0) return 0;
  return static_cast<std::size_t>(available);
}

bool StdoutCapture::ReadPipe(std::size_t most) {
  // Only what the pipe holds now: a test that keeps printing must not keep
  // the caller of Synced reading for ever.
  // With nothing to read, one read still tells an empty pipe (EAGAIN) from
  // one that every writer has closed (0).
  std::size_t left = std::min(std::max<std::size_t>(Available(), 1), most);
  while (left > 0) {
    const ssize_t got =
        read(read_fd_, buffer_.get(), std::min(left, kBufferSize));
    if (got > 0) {
      Consume(std::string_view(buffer_.get(), static_cast<std::size_t>(got)));
      left -= std::min(left, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno != EINTR) return true;
  }
  return true;
}

void StdoutCapture::Consume(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t line_feed = bytes.find('\n');
    const bool ends_line = line_feed != std::string_view::npos;
    const std::string_view piece =
        bytes.substr(0, ends_line ? line_feed + 1 : bytes.size());
    bytes.remove_prefix(piece.size());
    if (ends_line && pending_.empty() && piece.size() <= kMaxPending) {
      output_(piece);
      continue;
    }
    pending_.append(piece);
    while (pending_.size() > kMaxPending) {
      const std::size_t cut =
          WithoutCutSequence(std::string_view(pending_).substr(0, kMaxPending));
      output_(std::string_view(pending_).substr(0, cut));
      pending_.erase(0, cut);
    }
    if (ends_line) HandOnPending();
  }
}

void StdoutCapture::HandOnPending() {
  if (pending_.empty()) return;
  output_(pending_);
  pending_.clear();
}

}  // namespace harness::detail
