/*
 * Checks that Procs() reports the count asked for, even beyond the startup processors.
 */
#include "affinity.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "harness/context.h"

namespace harness::detail {
namespace {

TEST(LimitProcsTest, ReportsTheCountAsked) {
  const int startup = StartupProcs();
  ASSERT_GE(startup, 1);
  // The stored count is still 0, so Procs() falls back to StartupProcs().
  EXPECT_EQ(Procs(), startup);
  LimitProcs(1);
  EXPECT_EQ(Procs(), 1);
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(CPU_COUNT(&set), 1);
  LimitProcs(startup + 100);
  EXPECT_EQ(Procs(), startup + 100);
  // Undoes the limit, which would otherwise outlast this test on its thread.
  LimitProcs(startup);
}

}  // namespace
}  // namespace harness::detail
