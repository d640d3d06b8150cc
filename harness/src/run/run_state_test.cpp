#include "run_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "harness/test_context.h"
#include "lone_state.h"
#include "result_line.h"
#include "text_reporter.h"

namespace harness::detail {
namespace {

constexpr int kThreads = 16;
constexpr int kEntriesPerThread = 200;

// The second line of an entry: long enough that a write split anywhere would
// show, and different for every entry.
std::string Payload(int thread, int entry) {
  std::string payload;
  for (int i = 0; i < 8; ++i) {
    payload.append("t").append(std::to_string(thread));
    payload.append("e").append(std::to_string(entry)).append(";");
  }
  return payload;
}

// Logs from kThreads threads at once, each its own two-line entries in order;
// every other thread reports them through Error, so the test fails too.
void LogFromManyThreads(TestContext& t) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&t, &start, thread] {
      start.arrive_and_wait();
      for (int entry = 0; entry < kEntriesPerThread; ++entry) {
        const std::string second = Payload(thread, entry);
        if (thread % 2 == 0) {
          t.Log("thread", thread, "entry", entry, "\n" + second);
        } else {
          t.Error("thread", thread, "entry", entry, "\n" + second);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// Checks that `text` is exactly the entries LogFromManyThreads made, whole,
// each once, and in order within each thread.
void ExpectEveryEntryWhole(std::string_view text) {
  const std::string_view prefix = "    run_state_test.cpp:";
  std::map<int, int> next_entry;  // thread -> the entry expected next
  int entries = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    ASSERT_NE(end, std::string_view::npos) << "unterminated line";
    const std::string_view first = text.substr(0, end);
    text.remove_prefix(end + 1);
    int line = 0;
    int thread = -1;
    int entry = -1;
    ASSERT_TRUE(first.starts_with(prefix)) << "torn or foreign: " << first;
    ASSERT_EQ(std::sscanf(std::string(first.substr(prefix.size())).c_str(),
                          "%d: thread %d entry %d", &line, &thread, &entry),
              3)
        << first;
    const std::string whole = std::string(prefix) + std::to_string(line) +
                              ": thread " + std::to_string(thread) + " entry " +
                              std::to_string(entry) + " ";
    ASSERT_EQ(first, whole) << "torn";
    ASSERT_EQ(entry, next_entry[thread]) << "lost or reordered: " << first;
    ++next_entry[thread];

    const std::size_t second_end = text.find('\n');
    ASSERT_NE(second_end, std::string_view::npos) << "missing second line";
    ASSERT_EQ(text.substr(0, second_end), "        " + Payload(thread, entry))
        << "after " << first;
    text.remove_prefix(second_end + 1);
    ++entries;
  }
  EXPECT_EQ(entries, kThreads * kEntriesPerThread);
  EXPECT_EQ(next_entry.size(), static_cast<std::size_t>(kThreads));
}

TEST(RunStateTest, KeepsEveryEntryFromManyThreadsWhole) {
  LoneTestState state("TestMany");
  TestContext t(state);
  LogFromManyThreads(t);
  EXPECT_TRUE(t.Failed());
  ExpectEveryEntryWhole(state.TakeLog());
  EXPECT_EQ(state.TakeLog(), "");
}

// Standard output, sent to a file for as long as the object lives.
class CapturedStdout {
 public:
  CapturedStdout() : file_(std::tmpfile()), saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;
  ~CapturedStdout() {
    Restore();
    std::fclose(file_);
  }

  // Puts standard output back and returns what was written to it meanwhile.
  std::string Take() {
    Restore();
    std::string text;
    std::rewind(file_);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
      text.append(buffer, n);
    }
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }

  std::FILE* file_;
  int saved_;
};

TEST(RunStateTest, PrintsEveryEntryFromManyThreadsWholeInAVerboseRun) {
  TextReporter verbose_report(/*verbose=*/true, "");
  LoneTestState state("TestMany", verbose_report.LiveLog(),
                      verbose_report.WantsLogAtEnd());
  TestContext t(state);
  CapturedStdout captured;
  LogFromManyThreads(t);
  const std::string printed = captured.Take();
  EXPECT_TRUE(t.Failed());
  ExpectEveryEntryWhole(printed);
  // Kept as well, for the last words of a run that ends abruptly.
  const std::string kept = state.TakeLog();
  ExpectEveryEntryWhole(kept);
  EXPECT_EQ(kept.size(), printed.size());
}

// A live log for one report and the kept log for another, at once: both get
// every entry whole.
TEST(RunStateTest, LiveAndKeptAtOnceBothGetEveryEntry) {
  class Collect final : public LogSink {
   public:
    void Add(const LogEntry& entry) override {
      std::lock_guard lock(mutex_);
      text_ += FormatLogEntry(entry.file, entry.line, entry.message);
    }
    std::string text_;

   private:
    std::mutex mutex_;
  } live;
  LoneTestState state("TestMany", &live, /*keep_log=*/true);
  TestContext t(state);
  LogFromManyThreads(t);
  const std::string kept = state.TakeLog();
  ExpectEveryEntryWhole(kept);
  ExpectEveryEntryWhole(live.text_);
  EXPECT_EQ(kept.size(), live.text_.size());
}

// Ending the routine from threads of its own: each such thread ends, the
// routine is marked failed, and each attempt leaves one whole entry.
TEST(RunStateTest, EndNowFromManyOtherThreadsFailsAndLogsEachAttempt) {
  const struct {
    bool skip;
    const char* entry;
  } cases[] = {
      {false,
       "    ???:1: FailNow must be called from the routine's own thread; the "
       "calling thread was ended and the routine marked failed\n"},
      {true,
       "    ???:1: SkipNow must be called from the routine's own thread; the "
       "calling thread was ended and the routine marked failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skip ? "SkipNow" : "FailNow");
    LoneTestState state("TestEnds");
    TestContext t(state);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::vector<char> went_on(kThreads, 0);
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        if (c.skip)
          t.SkipNow();
        else
          t.FailNow();
        went_on[static_cast<std::size_t>(i)] = 1;
      });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_TRUE(t.Failed());
    EXPECT_FALSE(t.Skipped());
    EXPECT_EQ(went_on, std::vector<char>(kThreads, 0));
    std::string expected;
    for (int i = 0; i < kThreads; ++i) expected += c.entry;
    EXPECT_EQ(state.TakeLog(), expected);
  }
}

}  // namespace
}  // namespace harness::detail
