// Sharding: splitting one suite's tests between several runs of it.
//
// A run that is shard INDEX of TOTAL runs the selected tests (and, when
// asked for, benchmarks) whose position among those selected, counted from 0
// in registry order, leaves INDEX when divided by TOTAL. The TOTAL runs
// together run every selected name exactly once, and each run's share is
// known from the registry alone, so the runs need not talk to each other.
#ifndef HARNESS_SRC_SHARD_H_
#define HARNESS_SRC_SHARD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {

struct Shard {
  std::uint64_t index = 0;  // below total
  std::uint64_t total = 1;  // at least 1

  // Whether the name at `position` in the selected list belongs here.
  bool Holds(std::size_t position) const { return position % total == index; }

  bool operator==(const Shard&) const = default;
};

// Reads a shard from its two decimal numbers. Returns why they are refused
// (not a number without sign, a total of 0, an index not below the total),
// or nullopt once `shard` holds them.
std::optional<std::string> ParseShard(std::string_view index,
                                      std::string_view total, Shard& shard);

}  // namespace harness::detail

#endif  // HARNESS_SRC_SHARD_H_
