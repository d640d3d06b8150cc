// Every form of keep.h, under the strict warnings of strict_headers.sh.
#include <cstdint>
#include <string>

#include "harness/keep.h"

namespace {

struct Pair {
  std::int32_t first;
  std::int32_t second;
};

}  // namespace

std::int64_t UsesKeep(std::int64_t n, std::string& text) {
  std::int64_t sum = 0;
  const Pair pair{1, 2};
  unsigned char buffer[16] = {};
  for (std::int64_t i = 0; i < n; ++i) {
    // The sum changes inside the argument, so the loop's result exists whatever Keep does with the
    // value: n = 4 returns 0 + 1 + 2 + 3 = 6.
    harness::Keep(sum += i);
    harness::Keep(pair);
    harness::Keep(text);
    harness::Keep(text + "!");
    // The mask keeps the index inside the 16 bytes for any n: i = 17 reads buffer[1].
    harness::Keep(buffer[i & 15]);
    harness::KeepMemory(buffer);
    harness::KeepMemory();
  }
  return sum;
}
