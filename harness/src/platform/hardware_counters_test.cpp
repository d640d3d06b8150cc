/*
 * Drives HardwareCounters through starting, stopping and resetting while touching freshly mapped
 * memory, and compares the totals with the number of pages touched. While a span counts, the
 * checks are bounds, since other code may fault as well; while stopped they are equalities, since
 * nothing may be added. The fixture opens the counters anew for each test and skips the test where
 * that fails. The refusal cases do without the fixture, as they expect Open to fail.
 */
#include "hardware_counters.h"

#include <gtest/gtest.h>
#include <linux/perf_event.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <thread>

namespace harness::detail {
namespace {

// Page faults stand in for hardware events: every machine that allows
// perf_event_open counts them, with or without a PMU, and touching a fresh
// page makes exactly one, so the counts are known in advance.
const CounterEvent kEvents[] = {
    {PERF_TYPE_SOFTWARE, PERF_COUNT_SW_PAGE_FAULTS},
    {PERF_TYPE_SOFTWARE, PERF_COUNT_SW_CONTEXT_SWITCHES},
};

constexpr std::size_t kPages = 64;

// Touches `kPages` pages never touched before; returns when all are mapped.
void TouchFreshPages() {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // A private anonymous mapping gets its pages on first write, so every call faults again; heap
  // memory might already be mapped.
  void* memory = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  // volatile keeps the compiler from dropping writes that nothing reads before munmap.
  auto* bytes = static_cast<volatile char*>(memory);
  for (std::size_t i = 0; i < kPages; ++i) bytes[i * page] = 1;
  munmap(memory, kPages * page);
}

class HardwareCountersTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    counters_ = HardwareCounters::Open(kEvents, error);
    // Skipping in SetUp keeps the test body from running, so Faults never dereferences a null
    // counters_.
    if (counters_ == nullptr) GTEST_SKIP() << "cannot count here: " << error;
  }
  std::uint64_t Faults() const { return counters_->Totals()[0]; }

  std::unique_ptr<HardwareCounters> counters_;
};

TEST_F(HardwareCountersTest, CountsOnlyBetweenStartAndStop) {
  EXPECT_EQ(Faults(), 0u);
  TouchFreshPages();
  EXPECT_EQ(Faults(), 0u) << "counted before Start";

  counters_->Start();
  TouchFreshPages();
  counters_->Stop();
  const std::uint64_t counted = Faults();
  EXPECT_GE(counted, kPages);

  TouchFreshPages();
  EXPECT_EQ(Faults(), counted) << "counted while stopped";

  counters_->Start();
  counters_->Start();  // a second Start must not restart the span
  TouchFreshPages();
  EXPECT_GE(Faults(), counted + kPages) << "running span not included";
  counters_->Stop();
  counters_->Stop();
  EXPECT_GE(Faults(), counted + kPages);
  EXPECT_EQ(counters_->Totals()[2], 0u) << "an event beyond those opened";
}

TEST_F(HardwareCountersTest, ThreadsStartedLaterAreCounted) {
  counters_->Start();
  // The thread starts after Open, so it inherits the events, and is joined before Stop, so its
  // faults fall inside the span.
  std::thread([] { TouchFreshPages(); }).join();
  counters_->Stop();
  EXPECT_GE(Faults(), kPages);
}

TEST_F(HardwareCountersTest, ResetZeroesAndRestartsARunningSpan) {
  counters_->Start();
  TouchFreshPages();
  counters_->Reset();
  // At least 64 faults preceded the Reset, so a total below 64 shows they were dropped while
  // leaving room for a few stray ones.
  EXPECT_LT(Faults(), kPages);
  TouchFreshPages();
  counters_->Stop();
  EXPECT_GE(Faults(), kPages);
  counters_->Reset();
  EXPECT_EQ(Faults(), 0u);
}

TEST(HardwareCountersOpenTest, RefusalsSayWhy) {
  const CounterEvent unknown[] = {{PERF_TYPE_MAX + 100, 0}};
  // One more than kMaxEvents, so Open refuses by the count before it opens anything.
  const CounterEvent too_many[] = {kEvents[0], kEvents[0], kEvents[0],
                                   kEvents[0]};
  const struct {
    const char* name;
    std::span<const CounterEvent> events;
    const char* reason;
  } kCases[] = {
      {"unknown event type", unknown, "perf_event_open: "},
      {"too many events", too_many, "between 1 and 3 events"},
      {"no events", {}, "between 1 and 3 events"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_EQ(HardwareCounters::Open(c.events, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos)
        << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace harness::detail
