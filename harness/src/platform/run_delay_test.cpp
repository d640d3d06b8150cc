#include "run_delay.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

namespace harness::detail {
namespace {

using std::chrono::nanoseconds;

TEST(ParseRunDelayTest, TakesTheSecondNumber) {
  const struct {
    std::string_view text;
    std::optional<nanoseconds> delay;
  } cases[] = {
      {"130524 83196 2\n", nanoseconds(83196)},
      {"0 0 1\n", nanoseconds(0)},
      {"5 7 9", nanoseconds(7)},
      {"  12  34  56\n", nanoseconds(34)},
      {"1 9223372036854775807 3\n", nanoseconds::max()},
      {"1 9223372036854775808 3\n", std::nullopt},  // beyond nanoseconds
      {"1 2\n", std::nullopt},                      // a field short
      {"", std::nullopt},
      {"a 2 3\n", std::nullopt},
      {"1 -2 3\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseRunDelay(c.text), c.delay) << c.text;
  }
}

// Two threads that spin on one processor take turns, so each waits for it
// for much of the time; a reading of another thread's statistics, such as
// those of the process's first thread, which only waits to join, would not
// show that.
TEST(ThreadRunDelayTest, GrowsWhileAnotherThreadHoldsTheProcessor) {
  if (!ThreadRunDelay()) GTEST_SKIP() << "no scheduler statistics here";
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);

  constexpr auto kSpan = std::chrono::milliseconds(300);
  std::atomic<bool> stop{false};
  std::thread rival([&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });
  nanoseconds delay{};
  std::thread measured([&] {
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    const std::optional<nanoseconds> before = ThreadRunDelay();
    const auto end = std::chrono::steady_clock::now() + kSpan;
    while (std::chrono::steady_clock::now() < end) {
    }
    const std::optional<nanoseconds> after = ThreadRunDelay();
    ASSERT_TRUE(before && after);
    delay = *after - *before;
  });
  measured.join();
  stop = true;
  rival.join();
  // Sharing fairly, about half of the span; a fifth leaves room for a
  // scheduler that lets the measured thread run longer stretches.
  EXPECT_GE(delay, kSpan / 5);
}

}  // namespace
}  // namespace harness::detail
