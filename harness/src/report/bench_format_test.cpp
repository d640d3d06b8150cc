/*
 * Pins the exact text of a benchmark's result line piece by piece: the display name, the width of
 * the name column, the padded name field, a single metric and the whole run of figures. Expected
 * strings are compared byte for byte, so a change of one space, tab or digit fails here. The
 * pieces fit together: 27 and 31, which the width test expects for one and for a single-digit
 * processor count, are the widths handed to the name field test.
 */
#include "bench_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {
namespace {

TEST(DisplayNameTest, AddsTheProcessorCountUnlessItIsOne) {
  EXPECT_EQ(DisplayName("BenchmarkGeneric", 1), "BenchmarkGeneric");
  EXPECT_EQ(DisplayName("BenchmarkGeneric", 4), "BenchmarkGeneric-4");
  EXPECT_EQ(DisplayName("BenchmarkGeneric", 16), "BenchmarkGeneric-16");
}

TEST(NameWidthTest, IsLongestSuffixedNamePlusSuffixPlusOne) {
  const std::vector<std::string_view> suite = {
      "BenchmarkInterface", "BenchmarkInterfaceNoInline", "BenchmarkGeneric",
      "BenchmarkGenericNoInline"};
  const std::vector<std::string_view> one = {"BenchmarkInterfaceNoInline"};
  const std::vector<std::string_view> none;
  // The longest name has 26 characters. With max_procs 4 the suffix "-4" counts twice, once in the
  // suffixed name and once as extra room, so the width is 26 + 2 + 2 + 1 = 31. With max_procs 1
  // there is no suffix and the width is 27. With no names, only the extra suffix and the 1 remain.
  struct Case {
    const std::vector<std::string_view>* names;
    int max_procs;
    int expected;
  } cases[] = {
      {&one, 1, 26 + 0 + 0 + 1},
      {&one, 4, 26 + 2 + 2 + 1},
      {&one, 16, 26 + 3 + 3 + 1},
      {&suite, 1, 27},
      {&suite, 8, 31},
      {&suite, 128, 26 + 4 + 4 + 1},
      {&none, 1, 1},
      {&none, 4, 2 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.names->size() << " names, max_procs " << c.max_procs);
    EXPECT_EQ(NameWidth(*c.names, c.max_procs), c.expected);
  }
}

TEST(NameFieldTest, PadsToTheWidthAndEndsWithATab) {
  // The name has 16 characters, so 11 spaces fill it up to 27; below, "-4" makes it 18 and 13
  // spaces fill it up to 31. The tab comes after the padding and is not part of the width.
  EXPECT_EQ(NameField("BenchmarkGeneric", 1, 27),
            "BenchmarkGeneric           \t");
  EXPECT_EQ(NameField("BenchmarkGeneric", 4, 31),
            "BenchmarkGeneric-4             \t");
  EXPECT_EQ(NameField("BenchmarkInterfaceNoInline", 4, 31),
            "BenchmarkInterfaceNoInline-4   \t");
  // A name longer than the width is printed whole.
  EXPECT_EQ(NameField("LongName", 2, 4), "LongName-2\t");
}

TEST(FormatMetricTest, PicksTheRowByMagnitude) {
  // A row changes where rounding would carry into another digit: 999.95 prints as 1000 without
  // decimals, while 999.949 keeps one. The nextafter cases take the closest double below a limit,
  // so each limit itself belongs to the upper row. Below the last limit the decimals stay at
  // seven, which turns 1e-12 into 0.0000000, whereas an exact 0 prints as a whole number.
  struct Case {
    double y;
    std::string_view expected;
  } cases[] = {
      {0, "         0 ns/op"},
      {123456789.0, " 123456789 ns/op"},
      {1e15, "1000000000000000 ns/op"},
      {1000, "      1000 ns/op"},
      {999.95, "      1000 ns/op"},
      {999.949, "       999.9 ns/op"},
      {std::nextafter(999.95, 0), "       999.9 ns/op"},
      {123.45, "       123.5 ns/op"},
      {99.995, "       100.0 ns/op"},
      {99.9949, "        99.99 ns/op"},
      {std::nextafter(99.995, 0), "        99.99 ns/op"},
      {10, "        10.00 ns/op"},
      {9.9995, "        10.00 ns/op"},
      {9.99949, "         9.999 ns/op"},
      {1.5, "         1.500 ns/op"},
      {0.99995, "         1.000 ns/op"},
      {0.999949, "         0.9999 ns/op"},
      {0.099995, "         0.1000 ns/op"},
      {0.0999949, "         0.09999 ns/op"},
      {0.0099995, "         0.01000 ns/op"},
      {0.00999949, "         0.009999 ns/op"},
      {0.00099995, "         0.001000 ns/op"},
      {0.000999949, "         0.0009999 ns/op"},
      {0.00001234, "         0.0000123 ns/op"},
      {1e-12, "         0.0000000 ns/op"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y);
    EXPECT_EQ(FormatMetric(c.y, "ns/op"), c.expected);
  }
}

TEST(FormatMetricTest, IntegerPartsEndInOneColumn) {
  // Position of the last integer digit: the width of the "%10.0f" row.
  for (double y : {5000.0, 500.0, 50.0, 5.0, 0.5, 0.05, 0.005, 0.0005}) {
    SCOPED_TRACE(testing::Message() << y);
    const std::string text = FormatMetric(y, "x");
    const std::size_t point = text.find('.');
    // A row without decimals has no point, so the space after the number is looked for instead.
    // The search starts at 9, the last digit's column, to pass over the padding: "      5000 x"
    // gives 10, as does the point in "        50.00 x".
    EXPECT_EQ(point == std::string::npos ? text.find(' ', 9) : point, 10u);
  }
}

TEST(FormatMetricTest, UsesTheGivenUnit) {
  EXPECT_EQ(FormatMetric(2.5, "MB/s"), "         2.500 MB/s");
}

TEST(ResultFiguresTest, LaysOutTheColumns) {
  // The count is padded to 8 characters and pushes the rest along when longer. A zero ns_per_op
  // drops its column, while memory figures appear whenever they are present, even as zeros.
  struct Case {
    std::int64_t n;
    double ns_per_op;
    std::optional<MemoryFigures> memory;
    std::string_view expected;
  } cases[] = {
      {100, 1.5, std::nullopt, "     100\t         1.500 ns/op\n"},
      {1, 0, std::nullopt, "       1\n"},
      {1000000000, 0.3125, std::nullopt, "1000000000\t         0.3125 ns/op\n"},
      {12345678, 2480.0, std::nullopt, "12345678\t      2480 ns/op\n"},
      {1000000, 1.234, MemoryFigures{0, 0},
       " 1000000\t         1.234 ns/op\t       0 B/op\t       0 allocs/op\n"},
      {5000, 0, MemoryFigures{48, 2},
       "    5000\t      48 B/op\t       2 allocs/op\n"},
      {3, 333.3, MemoryFigures{123456789, 1000000000},
       "       3\t       333.3 ns/op\t123456789 B/op\t1000000000 allocs/op\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.ns_per_op);
    Measurement m;
    m.n = c.n;
    m.ns_per_op = c.ns_per_op;
    m.memory = c.memory;
    EXPECT_EQ(ResultFigures(m), c.expected);
  }
}

TEST(ResultFiguresTest, NewColumnsFollowInTheirOrder) {
  // A custom metric of 0 is still printed, unlike a zero ns_per_op.
  const CustomMetric metrics[] = {{"hits/op", 0}, {"ratio", 0.25}};
  Measurement all;
  all.n = 1000;
  all.ns_per_op = 2.5;
  all.mb_per_s = 1600;
  all.memory = MemoryFigures{16, 1};
  all.counters = CounterFigures{12.5, 7.25, 0.001};
  all.metrics = metrics;
  const std::string without_cpu =
      "    1000\t         2.500 ns/op\t      1600 MB/s\t      16 B/op\t"
      "       1 allocs/op\t        12.50 instructions/op\t"
      "         7.250 cycles/op\t         0.001000 branch-misses/op\t"
      "         0 hits/op\t         0.2500 ratio\n";
  EXPECT_EQ(ResultFigures(all), without_cpu);
  all.cpu_ns_per_op = 31.25;
  EXPECT_EQ(ResultFigures(all), without_cpu)
      << "cpu-ns/op shown without -test.benchcpu";
  // The first 29 characters are the count with its tab (9) and the ns/op column (20). The rest
  // starts at the tab before MB/s, so the CPU column belongs between the two.
  EXPECT_EQ(ResultFigures(all, true),
            "    1000\t         2.500 ns/op\t        31.25 cpu-ns/op" +
                without_cpu.substr(29));
  Measurement throughput_only;
  throughput_only.n = 5;
  throughput_only.mb_per_s = 0.5;
  EXPECT_EQ(ResultFigures(throughput_only), "       5\t         0.5000 MB/s\n");
}

}  // namespace
}  // namespace harness::detail
