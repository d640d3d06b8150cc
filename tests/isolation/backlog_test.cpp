// Tests for what the parent of an isolated run holds of a child that waits
// for its turn in the report: a test that prints far more than the parent
// holds while an earlier one sleeps, and one that outlasts its time limit,
// so that a later test is held back for longer than that limit.
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "harness/harness.h"

namespace {

void TestSleep(harness::TestContext&) {
  std::this_thread::sleep_for(std::chrono::seconds(3));
}

// Prints ORVANE_FLOOD_MIB mebibytes (64 unless set) in numbered lines of 64
// bytes, so that a reader can tell that each arrived, once and in order.
void TestFlood(harness::TestContext& t) {
  std::size_t mebibytes = 64;
  if (const char* set = std::getenv("ORVANE_FLOOD_MIB"); set != nullptr) {
    const std::string_view text = set;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), mebibytes);
    if (error != std::errc() || end != text.data() + text.size()) {
      t.Fatal("ORVANE_FLOOD_MIB is not a number:", text);
    }
  }
  const std::size_t lines = mebibytes * (std::size_t{1} << 20) / 64;
  for (std::size_t i = 0; i < lines; ++i) {
    // 6 + 9 + 1 + 47 + 1 = 64 bytes.
    std::printf("flood %09zu %047d\n", i, 0);
  }
}

// Outlasts -test.testtimeout by the grace its SIGTERM gives: it ignores
// SIGTERM, so only the SIGKILL after the grace ends it.
void TestHangIgnoringTerm(harness::TestContext&) {
  signal(SIGTERM, SIG_IGN);
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

// Comes after TestFlood, so that with -test.count=2 the flood's second
// round, which its child runs next, waits for this test's first.
void TestQuick(harness::TestContext& t) { t.Log("quick"); }

const harness::Suite kSuite{"orvane/tests/isolation-backlog",
                            {
                                HARNESS_TEST(TestSleep),
                                HARNESS_TEST(TestHangIgnoringTerm),
                                HARNESS_TEST(TestFlood),
                                HARNESS_TEST(TestQuick),
                            }};

}  // namespace
