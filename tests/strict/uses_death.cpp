// Every part of death.h, under the strict warnings of strict_headers.sh.
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness/death.h"

namespace {

// A matcher with no DescribeNegationTo, unlike Quiet: Matches and DescribeTo have to be enough.
struct Nonempty {
  bool Matches(std::string_view text) const { return !text.empty(); }
  void DescribeTo(std::string& out) const { out += "is not empty"; }
};

struct Quiet {
  bool Matches(std::string_view text) const { return text.empty(); }
  void DescribeTo(std::string& out) const { out += "is empty"; }
  void DescribeNegationTo(std::string& out) const { out += "is not empty"; }
};

}  // namespace

void UsesDeath(harness::TestContext& t, const std::string& pattern) {
  HARNESS_EXPECT_DEATH(t, std::abort(), "");
  HARNESS_EXPECT_DEATH(t, std::abort(), pattern);
  HARNESS_EXPECT_DEATH(t, std::abort(), std::string_view("a+"));
  HARNESS_EXPECT_EXIT(t, std::exit(3), harness::ExitedWith(3), Nonempty());
  // raise returns an int, so the statement here is an expression with a value that goes unused.
  HARNESS_EXPECT_EXIT(t, raise(SIGSEGV), harness::KilledBySignal(SIGSEGV),
                      Quiet{});
  // The statement may also be a braced block with its own semicolon.
  HARNESS_REQUIRE_DEATH(
      t, { std::abort(); }, "x");
  // quick_exit ends the process without running atexit handlers or static destructors, yet still
  // gives an exit status, here 0.
  HARNESS_REQUIRE_EXIT(t, std::quick_exit(0), harness::ExitedWith(0), "");
  // Built and read in constant expressions, so ExitedWith, kind and code must all stay constexpr.
  constexpr harness::ProcessEnd kEnd = harness::ExitedWith(1);
  static_assert(kEnd.kind() == harness::ProcessEnd::Kind::kExit &&
                kEnd.code() == 1);
}
