// -test.shuffle: the order of the tests, or of the benchmarks, drawn from a
// seed.
//
// The order must replay exactly from the printed seed, whatever compiler and
// standard library built the executable. std::shuffle and the standard
// distributions leave their algorithms to the library; std::mt19937_64 is
// specified to the bit, so the shuffle below draws from it directly.
#ifndef HARNESS_SRC_RUN_SHUFFLE_H_
#define HARNESS_SRC_RUN_SHUFFLE_H_

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace harness::detail {

// Reorders `items` by a Fisher-Yates shuffle whose draws come from a 64-bit
// Mersenne Twister seeded with `seed`. The reduction modulo the remaining
// count leans towards small indices by less than one part in 2^50 for any
// list a suite holds, which no order-dependence hunt can notice.
template <typename T>
void Shuffle(std::vector<T>& items, std::int64_t seed) {
  std::mt19937_64 random(static_cast<std::uint64_t>(seed));
  for (std::size_t left = items.size(); left > 1; --left) {
    std::swap(items[left - 1], items[random() % left]);
  }
}

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_SHUFFLE_H_
