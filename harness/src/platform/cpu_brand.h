// The processor's brand string, for the "cpu: " line of the benchmark header.
#ifndef HARNESS_SRC_CPU_BRAND_H_
#define HARNESS_SRC_CPU_BRAND_H_

#include <string>

namespace harness::detail {

// The 48 bytes of CPUID leaves 0x80000002 to 0x80000004 with leading spaces
// removed, cut before the first zero byte. Empty when the processor lacks
// those leaves (or is not x86).
std::string CpuBrand();

// The brand-string rule applied to raw bytes. Exposed for testing.
std::string BrandFromBytes(const char (&raw)[48]);

}  // namespace harness::detail

#endif  // HARNESS_SRC_CPU_BRAND_H_
