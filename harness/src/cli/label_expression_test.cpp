/*
 * Checks the label expressions through their public interface: each row is parsed, then either
 * matched against fixed label sets or expected to fail with an exact message. The rows are
 * independent of each other, so a new rule of the grammar needs just a new row.
 */
#include "label_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {
namespace {

// Each expression against three entries: labelled {slow, network}, {slow}
// and none.
TEST(LabelExpression, Matches) {
  const std::vector<std::string_view> both = {"slow", "network"};
  const std::vector<std::string_view> slow = {"slow"};
  const std::vector<std::string_view> none;
  // In "network|slow&fast", the entry with both labels matches through network alone; grouped as
  // (network|slow)&fast it would need fast and fail, as the next row shows.
  const struct {
    const char* expression;
    bool both, slow, none;
  } cases[] = {
      {"slow", true, true, false},
      {"network", true, false, false},
      {"!slow", false, false, true},
      {"slow&!network", false, true, false},
      {"slow & ! network", false, true, false},
      {"network|!slow", true, false, true},
      {"!(slow|network)", false, false, true},
      {"!!slow", true, true, false},
      // '&' binds tighter than '|'.
      {"network|slow&fast", true, false, false},
      {"(network|slow)&fast", false, false, false},
      {"a.b:c-d_e|slow", true, true, false},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto expression = LabelExpression::Parse(c.expression, error);
    // Must be fatal, since the lines below dereference the optional.
    ASSERT_TRUE(expression) << c.expression << ": " << error;
    EXPECT_EQ(expression->Matches(both), c.both) << c.expression;
    EXPECT_EQ(expression->Matches(slow), c.slow) << c.expression;
    EXPECT_EQ(expression->Matches(none), c.none) << c.expression;
  }
}

// Offsets count from 0 after blanks are skipped, so "slow network" fails at 5, not 4. At the end
// of the text nothing is left to quote, so ", before" is absent.
TEST(LabelExpression, Errors) {
  const struct {
    const char* expression;
    const char* error;
  } cases[] = {
      {"", "expected a label, '!' or '(' at offset 0"},
      {"slow&", "expected a label, '!' or '(' at offset 5"},
      {"slow network",
       "expected '&', '|' or the end at offset 5, before "
       "\"network\""},
      {"(slow", "expected ')' at offset 5"},
      {"slow)", "expected '&', '|' or the end at offset 4, before \")\""},
      {"slow&&fast",
       "expected a label, '!' or '(' at offset 5, before "
       "\"&fast\""},
      {"sl*w", "expected '&', '|' or the end at offset 2, before \"*w\""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(LabelExpression::Parse(c.expression, error)) << c.expression;
    EXPECT_EQ(error, c.error) << c.expression;
  }
}

}  // namespace
}  // namespace harness::detail
