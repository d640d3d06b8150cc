// The processor's brand string, read from the CPUID brand-string leaves.
//
// Leaves 0x80000002 to 0x80000004 each return 16 bytes of text in EAX, EBX,
// ECX and EDX, in that order; together they hold a zero-padded name that some
// vendors right-align with leading spaces. Leaf 0x80000000 reports the highest
// extended leaf, so a processor without the brand leaves is recognised before
// they are asked for.
#include "cpu_brand.h"

#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include <cstring>
#endif

namespace harness::detail {

std::string BrandFromBytes(const char (&raw)[48]) {
  std::string_view text(raw, sizeof(raw));
  text = text.substr(0, text.find('\0'));
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return std::string(text.substr(start));
}

std::string CpuBrand() {
#if defined(__x86_64__) || defined(__i386__)
  // clang declares the result int and g++ unsigned int.
  const unsigned int max_leaf = __get_cpuid_max(0x80000000, nullptr);
  if (max_leaf < 0x80000004) return {};
  char raw[48];
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    unsigned int regs[4];
    __cpuid(0x80000002 + leaf, regs[0], regs[1], regs[2], regs[3]);
    std::memcpy(raw + 16 * leaf, regs, sizeof(regs));
  }
  return BrandFromBytes(raw);
#else
  return {};
#endif
}

}  // namespace harness::detail
