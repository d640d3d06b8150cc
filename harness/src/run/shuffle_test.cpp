/*
 * Checks that a seed replays one permutation and that different seeds spread over many orders,
 * both tests shuffling the same ascending list of ints through one helper.
 */
#include "shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <vector>

namespace harness::detail {
namespace {

std::vector<int> Shuffled(int size, std::int64_t seed) {
  std::vector<int> items(size);
  std::iota(items.begin(), items.end(), 0);
  Shuffle(items, seed);
  return items;
}

TEST(Shuffle, ASeedGivesOnePermutation) {
  for (std::int64_t seed : {0LL, 1LL, -1LL, 1734567890123456789LL}) {
    std::vector<int> unshuffled(20);
    std::iota(unshuffled.begin(), unshuffled.end(), 0);
    const std::vector<int> order = Shuffled(20, seed);
    EXPECT_EQ(order, Shuffled(20, seed)) << seed;
    EXPECT_TRUE(std::is_permutation(order.begin(), order.end(),
                                    unshuffled.begin(), unshuffled.end()))
        << seed;
    // Catches a Shuffle that leaves the list as it was, which the two checks above would accept.
    EXPECT_NE(order, unshuffled) << seed;
  }
}

TEST(Shuffle, SeedsGiveDifferentOrders) {
  std::set<std::vector<int>> orders;
  for (std::int64_t seed = 0; seed < 50; ++seed) {
    orders.insert(Shuffled(8, seed));
  }
  // 50 draws from 8! = 40320 orders: a handful of repeats at most.
  EXPECT_GT(orders.size(), 45u);
  // With 0 or 1 items the loop in Shuffle makes no draw, so the seed does not matter.
  EXPECT_EQ(Shuffled(0, 7), std::vector<int>{});
  EXPECT_EQ(Shuffled(1, 7), std::vector<int>{0});
}

}  // namespace
}  // namespace harness::detail
