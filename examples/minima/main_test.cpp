// Unit tests of Min and Liter, from the headers the minima program uses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>

#include "harness/print.h"
#include "liter.h"
#include "min.h"

// Lets failure messages show a Liter as its value.
void PrintTo(Liter x, std::ostream* os) { *os << "Liter{" << Value(x) << "}"; }

namespace {

using Limits = std::numeric_limits<std::int64_t>;

// Orders by `key` only, and records every comparison in `log` as
// "<left name><<right name>", so a test can tell which argument came back and
// how Min compared them.
struct Tagged {
  int key;
  char name;
  // A pointer, so that the copies Min takes and returns all append to the test's one string, which
  // must outlive them.
  std::string* log;

  friend bool operator<(const Tagged& x, const Tagged& y) {
    // The braces form a list of four characters. The trailing space ends each entry, so a repeated
    // comparison would leave "x<y x<y ".
    x.log->append({x.name, '<', y.name, ' '});
    return x.key < y.key;
  }
};

struct Unordered {};

// Min states its constraint in its declaration, so an unsuitable T makes this concept false
// instead of stopping the build; that is what lets a static_assert test a rejection.
template <typename T>
concept Minimizable = requires(T x, T y) {
  Min(x, y);
};

static_assert(std::is_same_v<decltype(Min(Liter{1}, Liter{2})), Liter>);
static_assert(std::is_same_v<decltype(Min(std::int64_t{1}, std::int64_t{2})),
                             std::int64_t>);
static_assert(std::is_same_v<decltype(Min(3.14, 2.71)), double>);
static_assert(!Minimizable<Unordered>);

// is_convertible looks at implicit conversion only, so these hold even though Liter{1} compiles.
static_assert(!std::is_convertible_v<std::int64_t, Liter>);
static_assert(!std::is_convertible_v<int, Liter>);
static_assert(!std::is_convertible_v<Liter, std::int64_t>);
static_assert(!std::is_convertible_v<Liter, bool>);
static_assert(sizeof(Liter) == sizeof(std::int64_t));

TEST(Min, Integers) {
  struct Case {
    std::int64_t x, y, want;
  };
  const Case cases[] = {
      {1, 2, 1},
      {2, 1, 1},
      {-5, 3, -5},
      {3, -5, -5},
      {7, 7, 7},
      {Limits::min(), Limits::max(), Limits::min()},
      {Limits::max(), Limits::min(), Limits::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Min(c.x, c.y), c.want) << "Min(" << c.x << ", " << c.y << ")";
  }
}

// Compared bit for bit, so that -0.0 differs from +0.0 and a NaN from any
// number: which argument came back is then visible.
TEST(Min, Reals) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, want;
  };
  // x < y is false when either side is a NaN and for zeros of either sign, so y comes back: {NaN,
  // 1.0} gives 1.0 but {1.0, NaN} gives NaN, and {0.0, -0.0} gives -0.0.
  const Case cases[] = {
      {3.14, 2.71, 2.71},   {2.71, 3.14, 2.71}, {-1.5, 1.5, -1.5},
      {kNaN, 1.0, 1.0},     {1.0, kNaN, kNaN},  {kNaN, -kInf, -kInf},
      {0.0, -0.0, -0.0},    {-0.0, 0.0, 0.0},   {-kInf, kInf, -kInf},
      {kInf, -kInf, -kInf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Min(c.x, c.y)),
              std::bit_cast<std::uint64_t>(c.want))
        << "Min(" << c.x << ", " << c.y << ") = " << Min(c.x, c.y) << ", want "
        << c.want;
  }
}

TEST(Min, OneComparisonWithXOnTheLeft) {
  struct Case {
    int x_key, y_key;
    char want;
  };
  const Case cases[] = {
      {1, 2, 'x'},
      {2, 1, 'y'},
      {1, 1, 'y'},
  };
  for (const Case& c : cases) {
    // A fresh log for each case, so that it must end up holding exactly one entry.
    std::string log;
    const Tagged got =
        Min(Tagged{c.x_key, 'x', &log}, Tagged{c.y_key, 'y', &log});
    EXPECT_EQ(got.name, c.want) << "keys " << c.x_key << ", " << c.y_key;
    EXPECT_EQ(log, "x<y ") << "keys " << c.x_key << ", " << c.y_key;
  }
}

TEST(Min, Liters) {
  struct Case {
    Liter x, y, want;
  };
  const Case cases[] = {
      {Liter{1}, Liter{2}, Liter{1}},
      {Liter{2}, Liter{1}, Liter{1}},
      {Liter{-5}, Liter{3}, Liter{-5}},
      {Liter{Limits::min()}, Liter{Limits::max()}, Liter{Limits::min()}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Min(c.x, c.y), c.want);
  }
  EXPECT_EQ(harness::FormatLine(Min(Liter{1}, Liter{2})), "1\n");
  EXPECT_EQ(harness::FormatLine(Liter{-42}), "-42\n");
}

TEST(Liter, Arithmetic) {
  EXPECT_EQ(Liter{7} + Liter{2}, Liter{9});
  EXPECT_EQ(Liter{7} - Liter{9}, Liter{-2});
  EXPECT_EQ(Liter{7} * Liter{-3}, Liter{-21});
  // Integer division truncates toward zero, so -7 / 2 is -3, not -4, and the remainder is -1,
  // because -3 * 2 + -1 = -7.
  EXPECT_EQ(Liter{-7} / Liter{2}, Liter{-3});
  EXPECT_EQ(Liter{-7} % Liter{2}, Liter{-1});
  EXPECT_EQ(-Liter{7}, Liter{-7});
  // Negates the largest value, since the negative of the smallest does not fit in 64 bits and
  // would overflow.
  EXPECT_EQ(-Liter{Limits::max()}, Liter{Limits::min() + 1});

  // Each step starts from what the one before left in x: 10, 15, 12, 24, 4, 1. Their order
  // therefore matters, and the last check reads x itself rather than an operator's result.
  Liter x{10};
  EXPECT_EQ(x += Liter{5}, Liter{15});
  EXPECT_EQ(x -= Liter{3}, Liter{12});
  EXPECT_EQ(x *= Liter{2}, Liter{24});
  EXPECT_EQ(x /= Liter{5}, Liter{4});
  EXPECT_EQ(x %= Liter{3}, Liter{1});
  EXPECT_EQ(x, Liter{1});
}

}  // namespace
