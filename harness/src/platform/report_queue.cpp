#include "report_queue.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>

#include "abrupt_end.h"
#include "report_stream.h"

namespace harness::detail {

namespace {

// A producer waiting for room checks this often whether an end has taken
// the writing over, since the end cannot wake it.
constexpr std::chrono::milliseconds kRoomCheck{5};

// Set on the queue's thread, which blocks them for good.
thread_local bool stop_signals_blocked = false;

// The queue's thread runs no test code: with every signal that is not a
// fault of its own blocked, a signal sent to the process reaches another
// thread, so an end never begins in the middle of one of its writes.
void BlockAsynchronousSignals() {
  sigset_t signals;
  sigfillset(&signals);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) {
    sigdelset(&signals, fault);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  BlockPipeSignalForThisThread();
  stop_signals_blocked = true;
}

// Holds SIGTERM and SIGINT back while another thread writes a piece and
// counts it: an end begun on that thread between the write and the count
// could not tell a piece written from one that was not, and would write it
// again. Held back, the signal goes to another thread, or comes once the
// piece is counted.
class HoldStopSignals {
 public:
  HoldStopSignals() : held_(!stop_signals_blocked) {
    if (!held_) return;
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, &old_);
  }
  HoldStopSignals(const HoldStopSignals&) = delete;
  HoldStopSignals& operator=(const HoldStopSignals&) = delete;
  ~HoldStopSignals() {
    if (held_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  const bool held_;
  sigset_t old_{};
};

}  // namespace

std::unique_ptr<ReportQueue> ReportQueue::Start(int fd, std::string& error) {
  std::unique_ptr<ReportQueue> queue(new ReportQueue(fd));
  try {
    queue->writer_ = std::thread(&ReportQueue::WriterLoop, queue.get());
  } catch (const std::system_error& e) {
    error = std::string("cannot start a thread: ") + e.what();
    return nullptr;
  }
  return queue;
}

ReportQueue::ReportQueue(int fd)
    : fd_(fd), owner_(getpid()), pieces_(new char[kPieces * kPieceSize]) {}

ReportQueue::~ReportQueue() {
  Close();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  writer_.join();
}

std::size_t ReportQueue::OpenSize() const {
  return produced_.load(std::memory_order_relaxed) % kStride;
}

char* ReportQueue::OpenEnd() {
  const std::uint64_t state = produced_.load(std::memory_order_relaxed);
  return pieces_.get() + (state / kStride) % kPieces * kPieceSize +
         state % kStride;
}

void ReportQueue::Commit(std::size_t bytes) {
  produced_.store(produced_.load(std::memory_order_relaxed) + bytes,
                  std::memory_order_release);
}

void ReportQueue::Close() { Queue(Mode::kClose); }

void ReportQueue::CloseForMore() { Queue(Mode::kCloseForMore); }

void ReportQueue::Send() { Queue(Mode::kSend); }

void ReportQueue::Queue(Mode mode) {
  const std::uint64_t state = produced_.load(std::memory_order_relaxed);
  const std::uint64_t index = state / kStride;
  if (state % kStride != 0) {
    // Nothing else queued and the thread asleep: waking it would cost more
    // than the write.
    const bool write_here =
        mode == Mode::kSend && writer_waits_.load() && written_.load() == index;
    sizes_[index % kPieces] = state % kStride;
    produced_.store((index + 1) * kStride);
    if (TakenOver()) {
      WriteClosedAtEnd();
    } else if (write_here && WriteNext(index)) {
      return;
    }
  }
  const std::uint64_t closed =
      produced_.load(std::memory_order_relaxed) / kStride;
  // With more to come at once, the thread is woken for a few pieces, not
  // for each: on a single processor every wakeup would be a switch there
  // and back.
  if (!TakenOver() && writer_waits_.load() && written_.load() < closed &&
      (mode != Mode::kCloseForMore || closed - written_.load() >= kWakeAfter)) {
    // Under the lock, so that the thread is either waiting already or yet
    // to look at produced_.
    { const std::lock_guard lock(mutex_); }
    work_.notify_one();
  }
  WaitForRoom(closed);
}

void ReportQueue::Add(std::string_view events) {
  if (events.size() <= kPieceSize) {
    if (OpenSize() + events.size() > kPieceSize) Close();
    std::memcpy(OpenEnd(), events.data(), events.size());
    Commit(events.size());
    return;
  }
  // It cannot go out in one write whatever is done, so it fills whole
  // pieces after what is queued.
  Close();
  while (!events.empty()) {
    const std::size_t part = std::min(events.size(), kPieceSize - OpenSize());
    std::memcpy(OpenEnd(), events.data(), part);
    Commit(part);
    events.remove_prefix(part);
    if (OpenSize() == kPieceSize) Close();
  }
}

bool ReportQueue::TakenOver() const { return taker_.load() != 0; }

std::uint64_t ReportQueue::Progress() const {
  return produced_.load() + written_.load();
}

void ReportQueue::Drain() {
  Close();
  std::unique_lock lock(mutex_);
  producer_waits_.store(true);
  while (written_.load() < produced_.load() / kStride && !TakenOver()) {
    room_.wait_for(lock, kRoomCheck);
  }
  producer_waits_.store(false);
}

void ReportQueue::Release() { writing_.store(0); }

void ReportQueue::WaitForRoom(std::uint64_t open) {
  // Piece `open` takes the place of piece open - kPieces in the ring.
  const auto full = [this, open] { return open - written_.load() >= kPieces; };
  while (full()) {
    if (TakenOver()) {
      // The queue's thread has stopped: this thread writes, or waits for
      // another that does.
      WriteClosedAtEnd();
      if (full()) PauseBriefly();
      continue;
    }
    // Woken when half the ring is free again, not at every write.
    std::unique_lock lock(mutex_);
    producer_waits_.store(true);
    while (open - written_.load() > kPieces / 2 && !TakenOver()) {
      room_.wait_for(lock, kRoomCheck);
    }
    producer_waits_.store(false);
  }
}

void ReportQueue::WriterLoop() {
  BlockAsynchronousSignals();
  for (;;) {
    const std::uint64_t next = written_.load();
    if (next < produced_.load() / kStride) {
      if (WriteNext(next)) continue;
      if (TakenOver()) break;
      // A producer writes the piece itself.
      std::this_thread::yield();
      continue;
    }
    std::unique_lock lock(mutex_);
    writer_waits_.store(true);
    while (!stopping_ && !TakenOver() &&
           written_.load() >= produced_.load() / kStride) {
      work_.wait(lock);
    }
    writer_waits_.store(false);
    if (TakenOver()) break;
    if (stopping_ && written_.load() >= produced_.load() / kStride) return;
  }
  // The end writes from now on; the thread only waits to be stopped.
  std::unique_lock lock(mutex_);
  work_.wait(lock, [this] { return stopping_; });
}

bool ReportQueue::WriteNext(std::uint64_t index) {
  const HoldStopSignals hold;
  const pid_t self = ThisThreadId();
  pid_t none = 0;
  if (!writing_.compare_exchange_strong(none, self)) return false;
  // After claiming, as the end looks at the claim after taking over: one
  // of the two sees the other.
  if (TakenOver()) {
    Release();
    return false;
  }
  if (written_.load() != index) {
    // Another writer wrote it meanwhile.
    Release();
    return true;
  }
  const std::size_t slot = index % kPieces;
  WriteDescriptor(
      fd_, std::string_view(pieces_.get() + slot * kPieceSize, sizes_[slot]));
  written_.store(index + 1);
  Release();
  if (producer_waits_.load() &&
      produced_.load() / kStride - written_.load() <= kPieces / 2) {
    { const std::lock_guard lock(mutex_); }
    room_.notify_one();
  }
  return true;
}

void ReportQueue::TakeOverAtEnd() {
  if (getpid() != owner_ || TakenOver()) return;
  const pid_t self = ThisThreadId();
  taker_.store(self);
  // As long as the reader needs, as for any of the end's writes: a write
  // in flight holds its piece's place in the ring until it returns, so its
  // piece cannot be counted as written before, nor written again. Past the
  // deadline nothing more can be written anyway.
  if (!WaitWhile(
          [this, self] {
            const pid_t writer = writing_.load();
            return writer != 0 && writer != self;
          },
          kNoDeadline)) {
    stuck_.store(true);
    return;
  }
  // From now on the right to write goes to whoever asks for it at the end.
  writing_.store(0);
}

void ReportQueue::WriteClosedAtEnd() {
  if (getpid() != owner_ || !TakenOver() || stuck_.load()) return;
  const pid_t self = ThisThreadId();
  pid_t none = 0;
  // Another thread writing them writes these too.
  if (!writing_.compare_exchange_strong(none, self)) return;
  for (;;) {
    const std::uint64_t next = written_.load();
    if (next >= produced_.load() / kStride) break;
    const std::size_t slot = next % kPieces;
    WriteAtEnd(
        fd_, std::string_view(pieces_.get() + slot * kPieceSize, sizes_[slot]));
    written_.store(next + 1);
  }
  Release();
}

void ReportQueue::WriteOpenAtEnd() {
  if (getpid() != owner_ || taker_.load() != ThisThreadId() || stuck_.load()) {
    return;
  }
  const std::uint64_t state = produced_.load();
  if (state % kStride == 0) return;
  WriteAtEnd(fd_, std::string_view(
                      pieces_.get() + (state / kStride) % kPieces * kPieceSize,
                      state % kStride));
  // Closed and written, so that a Close after this cannot write it again.
  const std::uint64_t closed = state / kStride + 1;
  produced_.store(closed * kStride);
  written_.store(closed);
}

}  // namespace harness::detail
