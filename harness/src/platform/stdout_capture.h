// Capturing what the program writes to standard output, for a report that
// needs standard output for itself.
//
// The JSON report writes its events to standard output, so text that a test
// prints there (through stdio, iostreams, write(2) or a child process) must
// not reach it raw. The capture points file descriptor 1 at a pipe; the
// report goes to the report stream (report_stream.h), the duplicate of the
// original descriptor taken before any test ran. A reader thread
// waits in poll(2) for bytes and takes them out of the pipe under the
// capture's lock, in non-blocking reads, handing them on cut into lines.
//
// Synced keeps the report in order. It flushes stdio first, outside the
// lock: the flush may have to wait for room in the pipe, which only the
// reader can make, and the reader needs the lock. Then, under the lock, it
// reads itself whatever the pipe holds at that moment, which includes all
// that was written before the call, hands it on, the line still open
// included, and only then runs the caller's function, which writes the
// caller's event. Nothing holds the lock while waiting for a writer, so a
// test that fills the pipe is never stuck for longer than a read takes.
#ifndef HARNESS_SRC_STDOUT_CAPTURE_H_
#define HARNESS_SRC_STDOUT_CAPTURE_H_

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "abrupt_end.h"

namespace harness::detail {

class StdoutCapture {
 public:
  // Receives captured text under the capture's lock: a whole line with its
  // line feed, the part of a line written so far when an event must follow
  // it, or a piece of a very long line, cut between UTF-8 sequences. Text
  // can come before Start has returned.
  using Output = std::function<void(std::string_view text)>;

  // Called under the lock when the reader has handed on all that the pipe
  // held, before it waits for more, and once more as the capture stops.
  using Idle = std::function<void()>;

  // Starts capturing, handing text to `output`. Returns null and sets `error`
  // when a pipe or a thread cannot be made; standard output is then left as
  // it was.
  static std::unique_ptr<StdoutCapture> Start(Output output, Idle idle,
                                              std::string& error);

  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Hands on what is still in the pipe and stops. File descriptor 1 then
  // goes to standard error, so that what the program prints afterwards
  // cannot break the report.
  ~StdoutCapture();

  // Flushes stdout, hands on everything written to standard output before
  // the call, then calls `f()` under the lock.
  template <typename F>
  void Synced(F&& f) {
    std::fflush(stdout);
    const Section section(*this);
    ReadPipe();
    HandOnPending();
    f();
  }

  // Synced for the last words of an exit (abrupt_end.h), which stdio's
  // flush could keep waiting for room in the pipe once the reader has
  // stopped: hands on what the pipe holds, then what stdio holds, then
  // calls `f()` under the lock.
  template <typename F>
  void SyncedAtEnd(F&& f) {
    const Section section(*this);
    HandOnAllAtEnd();
    f();
  }

  // Receives the captured text at the end of the run; async-signal-safe.
  using EndOutput = void (*)(void* data, std::string_view text);

  // For the last words of a run (abrupt_end.h), async-signal-safe: waits
  // (bounded) for a thread holding the lock to leave it, and hands to
  // `output` all that was captured but not handed on yet, in order: the
  // open line, then what the pipe holds, then what stdio holds, in whole
  // lines where they fit. Threads that come for the lock afterwards stop
  // for good.
  void DrainAtEnd(EndOutput output, void* data);

  // Waits as DrainAtEnd does, for a report whose own last words come first;
  // returns whether no other thread holds the lock now. Async-signal-safe.
  bool WaitForHolderAtEnd();

 private:
  // The lock, held with a note of the holder, for the end to wait for.
  class Section {
   public:
    explicit Section(StdoutCapture& capture);
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    ~Section();

   private:
    StdoutCapture& capture_;
    std::unique_lock<std::mutex> lock_;
    std::optional<DeferParking> defer_;
  };

  StdoutCapture(Output output, Idle idle, int read_fd, int wake_read_fd,
                int wake_write_fd);

  void ReaderLoop();
  // Reads what the pipe holds now, or `most` bytes of it, and hands on its
  // complete lines; returns false once every writer has closed it. The
  // reader takes a buffer at a time, so that the end, which waits for the
  // holder of the lock, never waits for much.
  bool ReadPipe(std::size_t most = SIZE_MAX);
  // The bytes the pipe holds.
  std::size_t Available() const;
  void Consume(std::string_view bytes);
  void HandOnPending();
  void HandOnAllAtEnd();

  const Output output_;
  const Idle idle_;
  const int read_fd_;
  const int wake_read_fd_;
  const int wake_write_fd_;
  std::mutex mutex_;
  std::atomic<pid_t> holder_{0};  // the thread holding mutex_, 0 when none
  std::unique_ptr<char[]> buffer_;
  std::string pending_;      // the line written so far
  bool redirected_ = false;  // descriptor 1 is the pipe
  std::thread reader_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_STDOUT_CAPTURE_H_
