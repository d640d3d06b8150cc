// FNV-1a, the 64-bit variant: a small, fast checksum that the example suite
// in this folder tests with subtests and measures with sub-benchmarks.
#ifndef ORVANE_EXAMPLES_CHECKSUM_CHECKSUM_H_
#define ORVANE_EXAMPLES_CHECKSUM_CHECKSUM_H_

#include <cstdint>
#include <string_view>

namespace checksum {

// The FNV-1a hash of `data`: for each byte, xor it in, then multiply by the
// FNV prime. The empty text hashes to the offset basis.
constexpr std::uint64_t Fnv1a(std::string_view data) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (char c : data) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3;
  }
  return hash;
}

}  // namespace checksum

#endif  // ORVANE_EXAMPLES_CHECKSUM_CHECKSUM_H_
