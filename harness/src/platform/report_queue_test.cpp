#include "report_queue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace harness::detail {
namespace {

using std::chrono_literals::operator""ms;

// A socket that keeps the bounds of each write, so that the tests see the
// queue's writes one by one, as a pipe's other writers would.
class Messages {
 public:
  Messages() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0);
  }
  ~Messages() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int WriteEnd() const { return fds_[1]; }

  // The writes until `bytes` bytes have come.
  std::vector<std::string> Read(std::size_t bytes) {
    std::vector<std::string> writes;
    std::size_t got = 0;
    while (got < bytes) {
      char buffer[2 * ReportQueue::kPieceSize];
      const ssize_t n = read(fds_[0], buffer, sizeof buffer);
      if (n <= 0) break;
      writes.emplace_back(buffer, static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
    }
    return writes;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Events of sizes that do not divide a piece, numbered so that a piece
// written twice or out of order shows.
std::vector<std::string> Events(int count) {
  std::vector<std::string> events;
  for (int i = 0; i < count; ++i) {
    events.push_back("event " + std::to_string(i) + " " +
                     std::string(static_cast<std::size_t>(i % 300), 'x') +
                     "\n");
  }
  return events;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += part;
  return all;
}

// Each write holds whole events and no more than a piece.
void ExpectWholeEvents(const std::vector<std::string>& writes) {
  for (const std::string& write : writes) {
    EXPECT_LE(write.size(), ReportQueue::kPieceSize);
    EXPECT_TRUE(write.starts_with("event ")) << write.substr(0, 40);
    EXPECT_TRUE(write.ends_with("\n"));
  }
}

// Writes far more events than the ring holds through a queue, calling
// `after(queue, i)` after the i-th, while a reader reads them, so that the
// producer waits for room many times; every event must come once, in order.
void ExpectEveryEventOnceInOrder(
    const std::function<void(ReportQueue&, std::size_t)>& after) {
  Messages messages;
  const std::vector<std::string> events = Events(20000);
  const std::string expected = Joined(events);
  std::vector<std::string> writes;
  std::thread reader([&] { writes = messages.Read(expected.size()); });
  {
    std::string error;
    const std::unique_ptr<ReportQueue> queue =
        ReportQueue::Start(messages.WriteEnd(), error);
    ASSERT_NE(queue, nullptr) << error;
    for (std::size_t i = 0; i < events.size(); ++i) {
      queue->Add(events[i]);
      after(*queue, i);
    }
  }  // the destructor writes the open piece
  reader.join();
  EXPECT_EQ(Joined(writes), expected);
  ExpectWholeEvents(writes);
}

TEST(ReportQueueTest, WritesEveryPieceOnceInOrder) {
  ExpectEveryEventOnceInOrder([](ReportQueue& queue, std::size_t i) {
    if (i % 97 == 0) queue.Close();  // as after an event of another kind
  });
}

// Pieces that wait for a few more before the thread is woken, then for the
// last ones, as when output stops.
TEST(ReportQueueTest, PiecesClosedForMoreAreWrittenToo) {
  ExpectEveryEventOnceInOrder([](ReportQueue& queue, std::size_t i) {
    if (i % 7 == 0) queue.CloseForMore();
    if (i % 1999 == 0) queue.Close();
  });
}

// Lone events written by the thread that adds them while the queue's
// thread is idle, among pieces that thread writes.
TEST(ReportQueueTest, SentAndQueuedPiecesKeepTheirOrder) {
  ExpectEveryEventOnceInOrder([](ReportQueue& queue, std::size_t i) {
    if (i % 3 == 0) queue.Send();
    if (i % 1000 == 0) std::this_thread::sleep_for(1ms);  // lets it idle
  });
}

TEST(ReportQueueTest, LongTextFillsPiecesAfterWhatIsQueued) {
  Messages messages;
  const std::string before = "event before\n";
  const std::string long_text(3 * ReportQueue::kPieceSize + 100, 'y');
  const std::string after = "event after\n";
  std::vector<std::string> writes;
  std::thread reader([&] {
    writes = messages.Read(before.size() + long_text.size() + after.size());
  });
  {
    std::string error;
    const std::unique_ptr<ReportQueue> queue =
        ReportQueue::Start(messages.WriteEnd(), error);
    ASSERT_NE(queue, nullptr) << error;
    queue->Add(before);
    queue->Add(long_text);
    queue->Add(after);
  }
  reader.join();
  ASSERT_EQ(writes.size(), 5u);
  EXPECT_EQ(writes[0], before);
  EXPECT_EQ(writes[1], long_text.substr(0, ReportQueue::kPieceSize));
  EXPECT_EQ(writes[4], long_text.substr(3 * ReportQueue::kPieceSize) + after);
  EXPECT_EQ(Joined(writes), before + long_text + after);
}

// The end takes over while the queue's thread writes to a socket with room
// for little, with more pieces queued behind and an open one; reading starts
// as the end begins. Each piece comes exactly once, in order, whether the
// end found the thread in a write or between two.
TEST(ReportQueueTest, AnEndWritesWhatIsLeftExactlyOnce) {
  Messages messages;
  const int small = 8 * 1024;
  setsockopt(messages.WriteEnd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::vector<std::string> events = Events(3000);
  const std::string expected = Joined(events);
  std::string error;
  const std::unique_ptr<ReportQueue> queue =
      ReportQueue::Start(messages.WriteEnd(), error);
  ASSERT_NE(queue, nullptr) << error;
  // Pieces queued behind a full socket, fewer than the ring holds, so that
  // the producer does not wait for room while nobody reads.
  std::size_t added = 0;
  for (std::size_t bytes = 0; bytes < 40 * ReportQueue::kPieceSize; ++added) {
    queue->Add(events[added]);
    bytes += events[added].size();
  }
  std::this_thread::sleep_for(20ms);
  std::vector<std::string> writes;
  std::thread reader([&] { writes = messages.Read(expected.size()); });
  queue->TakeOverAtEnd();
  queue->WriteClosedAtEnd();
  // Pieces closed after the takeover are written by the thread that took it.
  for (; added < events.size(); ++added) queue->Add(events[added]);
  queue->WriteClosedAtEnd();
  queue->WriteOpenAtEnd();
  reader.join();
  EXPECT_EQ(Joined(writes), expected);
  ExpectWholeEvents(writes);
}

}  // namespace
}  // namespace harness::detail
