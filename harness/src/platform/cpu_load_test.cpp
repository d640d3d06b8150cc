/*
 * Checks the parser and the share arithmetic on fixed text and numbers, then takes one real
 * measurement on the running machine. Since real load is unknown, that last test checks only that
 * a share exists and lies from 0 to 1.
 */
#include "cpu_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace harness::detail {
namespace {

TEST(ParseCpuTicksTest, ReadsEachProcessorsLine) {
  const std::vector<CpuTicks> ticks = ParseCpuTicks(
      "cpu  100 0 50 1000 10 0 5 0 0 0\n"
      "cpu0 10 1 2 300 4 5 6 7 0 0\n"
      "cpu3 1 0 0 9 0 0 0 0\n"  // an older kernel: no guest fields
      "cpu4 1 2 3\n"            // cut short
      "cpux 1 2 3 4 5 6 7 8\n"
      "intr 12345 0 0\n"
      "cpu12 0 0 0 0 0 0 0 0 0 0");
  // Three of the seven lines remain: the machine-wide line, the short one, "cpux" and "intr" are
  // dropped. The last line counts although no newline ends it.
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks[0].cpu, 0);
  EXPECT_EQ(ticks[0].busy, 10u + 1 + 2 + 5 + 6 + 7);
  EXPECT_EQ(ticks[0].total, ticks[0].busy + 300 + 4);
  EXPECT_EQ(ticks[1].cpu, 3);
  EXPECT_EQ(ticks[1].busy, 1u);
  EXPECT_EQ(ticks[1].total, 10u);
  EXPECT_EQ(ticks[2].cpu, 12);
  EXPECT_EQ(ticks[2].total, 0u);
}

TEST(BusyShareTest, SharesTheTicksOfTheProcessorsAsked) {
  // Each entry is processor, busy ticks, total ticks.
  const std::vector<CpuTicks> before = {
      {0, 100, 1000}, {1, 500, 1000}, {2, 0, 1000}};
  const std::vector<CpuTicks> after = {
      {0, 120, 1020}, {1, 510, 1020}, {2, 0, 1000}};
  const struct {
    std::vector<int> cpus;
    std::optional<double> share;
  } cases[] = {
      {{0}, 1.0},           // busy all 20 ticks
      {{1}, 0.5},           // 10 of 20
      {{0, 1}, 0.75},       // 30 of 40
      {{2}, std::nullopt},  // no tick passed
      {{7}, std::nullopt},  // not in the readings
      {{1, 7}, 0.5},       {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Exact comparison works because 1.0, 0.5 and 0.75 have exact binary forms.
    EXPECT_EQ(BusyShare(before, after, c.cpus), c.share)
        << c.cpus.size() << " cpus";
  }
  // Counters that went back (a processor taken offline and back) are not
  // counted.
  EXPECT_EQ(BusyShare({{0, 100, 1000}}, {{0, 5, 50}}, {0}), std::nullopt);
}

TEST(MeasureBusyShareTest, MeasuresTheUsableProcessors) {
  const std::vector<int> cpus = UsableCpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_TRUE(std::is_sorted(cpus.begin(), cpus.end()));
  // At a hundredth of a second per tick, 50 ms is about five ticks per processor, enough for a
  // total above zero.
  const std::optional<double> share =
      MeasureBusyShare(cpus, std::chrono::milliseconds(50));
  ASSERT_TRUE(share.has_value());
  EXPECT_GE(*share, 0.0);
  EXPECT_LE(*share, 1.0);
}

}  // namespace
}  // namespace harness::detail
