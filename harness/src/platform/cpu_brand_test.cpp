/*
 * Checks the trimming rule on hand-made blocks, then compares CpuBrand with leaves that the test
 * reads from the processor itself. The second test passes its own bytes through BrandFromBytes, so
 * it covers how the registers are read and ordered and leaves the trimming to the first.
 */
#include "cpu_brand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace harness::detail {
namespace {

struct BrandCase {
  std::string_view raw;  // Up to 48 bytes; the rest of the block is zero.
  std::string_view expected;
};

constexpr std::string_view kFull =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";
// At 48 bytes the name fills the block and leaves no zero to stop at.
static_assert(kFull.size() == 48);

TEST(BrandFromBytesTest, DropsLeadingSpacesAndStopsAtTheFirstZero) {
  using namespace std::string_view_literals;
  // The sv suffix keeps what follows an embedded zero; without it "Genuine\0Hidden tail" would be
  // cut to "Genuine" before the function saw it.
  const BrandCase cases[] = {
      {"Intel(R) Xeon(R) CPU @ 2.20GHz", "Intel(R) Xeon(R) CPU @ 2.20GHz"},
      {"        Intel(R) Core(TM) i7", "Intel(R) Core(TM) i7"},
      {"AMD EPYC 7B13 64-Core Processor  ",
       "AMD EPYC 7B13 64-Core Processor  "},
      {"Genuine\0Hidden tail"sv, "Genuine"},
      {"   \0after spaces"sv, ""},
      {"          ", ""},
      {kFull, kFull},
      {"", ""},
  };
  for (const BrandCase& c : cases) {
    SCOPED_TRACE(std::string(c.raw));
    ASSERT_LE(c.raw.size(), 48u);
    char raw[48] = {};
    std::memcpy(raw, c.raw.data(), c.raw.size());
    EXPECT_EQ(BrandFromBytes(raw), c.expected);
  }
}

TEST(CpuBrandTest, IsTheBrandOfTheRawLeaves) {
#if defined(__x86_64__) || defined(__i386__)
  const unsigned int max_leaf = __get_cpuid_max(0x80000000, nullptr);
  if (max_leaf < 0x80000004) {
    EXPECT_EQ(CpuBrand(), "");
    return;
  }
  char raw[48];
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    unsigned int a, b, c, d;
    __cpuid(0x80000002 + leaf, a, b, c, d);
    // Each register goes to its own offset: for leaf 1, EBX lands at 16 + 4 = 20.
    std::memcpy(raw + 16 * leaf, &a, 4);
    std::memcpy(raw + 16 * leaf + 4, &b, 4);
    std::memcpy(raw + 16 * leaf + 8, &c, 4);
    std::memcpy(raw + 16 * leaf + 12, &d, 4);
  }
  const std::string brand = CpuBrand();
  EXPECT_EQ(brand, BrandFromBytes(raw));
  // Processors that report the brand leaves fill them with a name, so an
  // empty result here means the leaves were not read.
  EXPECT_FALSE(brand.empty());
#else
  EXPECT_EQ(CpuBrand(), "");
#endif
}

}  // namespace
}  // namespace harness::detail
