/*
 * Checks that a request survives being written and read back, and that malformed text is refused
 * as a whole instead of giving a partly filled request.
 */
#include "fuzz_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {
namespace {

using namespace std::chrono_literals;

// The cache path holds a space, which shows that a value runs to the end of its line. The second
// request leaves the cache directory empty, so its line is the key and a space with nothing after
// it, and must still be accepted.
TEST(FuzzRequest, ReadsBackWhatIsWritten) {
  const FuzzRequest requests[] = {
      {.mode = FuzzRequest::Mode::kFuzz,
       .target = "FuzzParse",
       .parent = 4242,
       .cache_directory = "/home/a user/.cache/orvane/fuzz/p/FuzzParse",
       .max_inputs = 2000000},
      {.mode = FuzzRequest::Mode::kMinimise,
       .target = "FuzzX",
       .parent = 1,
       .minimise_time = 60s},
  };
  for (const FuzzRequest& request : requests) {
    const std::string text = FormatFuzzRequest(request);
    const std::optional<FuzzRequest> read = ParseFuzzRequest(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(read->mode, request.mode) << text;
    EXPECT_EQ(read->target, request.target) << text;
    EXPECT_EQ(read->parent, request.parent) << text;
    EXPECT_EQ(read->cache_directory, request.cache_directory) << text;
    EXPECT_EQ(read->max_inputs, request.max_inputs) << text;
    EXPECT_EQ(read->minimise_time, request.minimise_time) << text;
  }
}

TEST(FuzzRequest, RefusesWhatIsNotOne) {
  // The texts with a bad number or an unknown key have a valid mode and target, so the offending
  // line alone causes the refusal. "parent" fails for want of a space.
  const std::string_view texts[] = {
      "",
      "mode fuzz\n",                            // no target
      "target FuzzX\n",                         // no mode
      "mode fuzz\ntarget \n",                   // an empty target
      "mode sleep\ntarget FuzzX\n",             // an unknown mode
      "mode fuzz\ntarget FuzzX\ncolour red\n",  // an unknown key
      "mode fuzz\ntarget FuzzX\ninputs 12x\n",
      "mode fuzz\ntarget FuzzX\ninputs -1\n",
      "mode fuzz\ntarget FuzzX\nminimise_ns -5\n",
      "mode fuzz\ntarget FuzzX\nparent\n",
      "mode fuzz\ntarget FuzzX",  // the last line unended
  };
  for (std::string_view text : texts) {
    EXPECT_FALSE(ParseFuzzRequest(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace harness::detail
