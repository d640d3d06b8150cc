// The report's writes, queued for a thread of their own.
//
// Turning captured output into events costs about as much as writing them,
// and a pipe's reader wakes for every write, so one thread doing both is
// what limits a test that prints a lot in a JSON run. The report (one
// producer at a time: it calls these under the capture's lock) fills pieces
// of at most kPieceSize bytes, each made of whole events, and closes them;
// the queue's thread writes each closed piece in one write(2) to the report
// stream (report_stream.h), in order. A pipe writes up to PIPE_BUF bytes in
// one piece, so another writer of the same pipe cannot tear an event that
// fits in a piece. A lone event may be written by the thread that adds it
// (Send); only one thread writes at a time, holding the right to.
//
// At an abrupt end (abrupt_end.h) the thread that ends the run takes the
// writing over: the queue's thread stops after the write it is in, and the
// end writes every piece closed and not written yet, then the open one,
// each exactly once. A thread that holds the capture's lock when the end
// begins may still fill and close pieces while the end waits for it; it
// writes those itself, so that it never waits for the end.
#ifndef HARNESS_SRC_PLATFORM_REPORT_QUEUE_H_
#define HARNESS_SRC_PLATFORM_REPORT_QUEUE_H_

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace harness::detail {

class ReportQueue {
 public:
  // What a pipe writes in one piece (PIPE_BUF on Linux).
  static constexpr std::size_t kPieceSize = 4096;

  // Starts the queue's thread, which writes to `fd` (the report stream's
  // descriptor); null, with `error` set, when it cannot.
  static std::unique_ptr<ReportQueue> Start(int fd, std::string& error);

  ReportQueue(const ReportQueue&) = delete;
  ReportQueue& operator=(const ReportQueue&) = delete;

  // Writes what is queued, the open piece included, and stops the thread.
  ~ReportQueue();

  // The open piece: the bytes it holds, and where the next ones go, with
  // room for kPieceSize - OpenSize() of them. Bytes written there count
  // once Commit adds them; until then nothing reads them, not even an end.
  std::size_t OpenSize() const;
  char* OpenEnd();
  void Commit(std::size_t bytes);

  // Queues the open piece, unless it is empty, and opens the next, waiting
  // while every piece of the ring is queued and not written yet.
  void Close();

  // Close, when more follows at once: the queue's thread is woken only once
  // a few pieces wait.
  void CloseForMore();

  // Close, for a piece that ends with an event other than output: when
  // nothing else is queued and the queue's thread is idle, the calling
  // thread writes the piece itself, which for a lone event costs less than
  // waking the thread.
  void Send();

  // Adds `events`, whole lines, to the open piece, closing it first when
  // they do not fit; events longer than a piece fill whole pieces of their
  // own after what is queued.
  void Add(std::string_view events);

  // For the end of a run, async-signal-safe. TakeOverAtEnd stops the
  // queue's thread after its write in flight (waiting for it as long as the
  // reader needs, up to the end's deadline; past it the end writes none of
  // the queue);
  // from then on Close writes at once, on the thread that calls it.
  // WriteClosedAtEnd writes the pieces closed and not written yet, unless
  // another thread is writing them; WriteOpenAtEnd, last and by the thread
  // that took over, the open piece. Only in the process that started the
  // queue: a process forked from it has a copy of pieces its parent writes.
  void TakeOverAtEnd();
  void WriteClosedAtEnd();
  void WriteOpenAtEnd();

  // A number that changes whenever a piece is filled, closed or written;
  // for an end that waits as long as the queue moves. Async-signal-safe.
  std::uint64_t Progress() const;

  // Closes the open piece and waits until the queue's thread has written
  // everything.
  void Drain();

 private:
  explicit ReportQueue(int fd);

  enum class Mode { kClose, kCloseForMore, kSend };
  void Queue(Mode mode);
  void WriterLoop();
  // Writes piece `index` once it holds the right to write; returns false
  // when another writer holds that right or the end has taken the writing
  // over, true when the piece is written, by this call or by another writer
  // meanwhile.
  bool WriteNext(std::uint64_t index);
  // Gives up the right to write.
  void Release();
  bool TakenOver() const;
  // Waits until piece `open` has its place in the ring.
  void WaitForRoom(std::uint64_t open);

  static constexpr std::size_t kPieces = 64;
  // The pieces that CloseForMore lets wait before it wakes the thread.
  static constexpr std::uint64_t kWakeAfter = 8;
  // produced_ holds the pieces closed times kStride plus the bytes of the
  // open piece, in one word, so that an end, which may come between any two
  // stores, reads it whole.
  static constexpr std::uint64_t kStride = 2 * kPieceSize;

  const int fd_;
  const pid_t owner_;
  std::unique_ptr<char[]> pieces_;
  std::size_t sizes_[kPieces] = {};
  std::atomic<std::uint64_t> produced_{0};
  std::atomic<std::uint64_t> written_{0};
  // The thread that has the right to write the next piece, 0 when none.
  std::atomic<pid_t> writing_{0};
  // The thread that took the writing over at the end, 0 before.
  std::atomic<pid_t> taker_{0};
  // Set when the end's deadline passed before the write in flight returned:
  // the end then writes nothing, rather than write out of order.
  std::atomic<bool> stuck_{false};

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable room_;
  std::atomic<bool> writer_waits_{false};
  std::atomic<bool> producer_waits_{false};
  bool stopping_ = false;  // under mutex_
  std::thread writer_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_REPORT_QUEUE_H_
