/*
 * Checks the sharding arithmetic and the parser: the shards of a total must divide the positions
 * without gap or overlap, and ParseShard must either fill the shard or return a reason.
 */
#include "shard.h"

#include <gtest/gtest.h>

#include <set>

namespace harness::detail {
namespace {

TEST(ShardTest, TheShardsOfATotalTakeEachPositionExactlyOnce) {
  for (std::uint64_t total : {1u, 2u, 3u, 7u}) {
    for (std::size_t position = 0; position < 20; ++position) {
      // Collecting each index that claims the position catches both a position nobody takes (empty
      // set) and one taken twice (two entries). With total 3, position 7 must give {1}.
      std::set<std::uint64_t> holders;
      for (std::uint64_t index = 0; index < total; ++index) {
        if (Shard{index, total}.Holds(position)) holders.insert(index);
      }
      EXPECT_EQ(holders, std::set<std::uint64_t>{position % total})
          << position << " of " << total;
    }
  }
}

TEST(ParseShardTest, AcceptsAnIndexBelowAPositiveTotal) {
  Shard shard;
  EXPECT_EQ(ParseShard("0", "1", shard), std::nullopt);
  EXPECT_EQ(shard, (Shard{0, 1}));
  EXPECT_EQ(ParseShard("4", "5", shard), std::nullopt);
  EXPECT_EQ(shard, (Shard{4, 5}));
}

TEST(ParseShardTest, RejectsWithTheReasonAndLeavesTheShardAlone) {
  struct Case {
    const char* index;
    const char* total;
    const char* reason;
  };
  // The last row is 2^64, one past the largest uint64_t, so overflow is refused as not a number.
  const Case kCases[] = {
      {"", "3", "the shard index is not a number"},
      {"+1", "3", "the shard index is not a number"},
      {"1 ", "3", "the shard index is not a number"},
      {"1", "", "the shard total is not a number"},
      {"1", "three", "the shard total is not a number"},
      {"0", "0", "the shard total must be at least 1"},
      {"3", "3", "the shard index must be below the total"},
      {"18446744073709551616", "3", "the shard index is not a number"},
  };
  for (const Case& c : kCases) {
    // Differs from the default {0, 1}, so resetting the shard on failure would show too.
    Shard shard{1, 2};
    EXPECT_EQ(ParseShard(c.index, c.total, shard), c.reason)
        << c.index << "/" << c.total;
    EXPECT_EQ(shard, (Shard{1, 2}));
  }
}

}  // namespace
}  // namespace harness::detail
