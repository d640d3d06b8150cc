/*
 * Feeds hand-made environment lists to ReadTestEnvironment, so the real environment of the test
 * process plays no part. The cases run from nothing relevant set, through all variables set, to
 * near-miss names and refused sharding values.
 */
#include "test_environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace harness::detail {
namespace {

using Env = std::vector<const char*>;

TEST(ReadTestEnvironmentTest, NothingSetReadsAsNothing) {
  std::string error;
  // The temporary vector lives until this statement ends, which covers the call that reads it
  // through a span.
  const auto env = ReadTestEnvironment(Env{"PATH=/bin", "HOME=/root"}, error);
  ASSERT_TRUE(env.has_value()) << error;
  EXPECT_FALSE(env->shard.has_value());
  EXPECT_FALSE(env->test_only.has_value());
  EXPECT_EQ(env->xml_output_file, "");
  EXPECT_EQ(env->premature_exit_file, "");
  EXPECT_EQ(env->shard_status_file, "");
}

TEST(ReadTestEnvironmentTest, ReadsEveryVariable) {
  std::string error;
  const auto env = ReadTestEnvironment(
      Env{"TEST_TOTAL_SHARDS=3", "TEST_SHARD_INDEX=2",
          "TEST_SHARD_STATUS_FILE=/o/test.shard", "XML_OUTPUT_FILE=/o/test.xml",
          "TEST_PREMATURE_EXIT_FILE=/o/premature",
          "TESTBRIDGE_TEST_ONLY=TestA|TestB", "GITHUB_WORKSPACE=/w"},
      error);
  ASSERT_TRUE(env.has_value()) << error;
  // Comparing an optional with a plain value is false when the optional is empty, so this checks
  // presence as well.
  EXPECT_EQ(env->shard, (Shard{2, 3}));
  EXPECT_EQ(env->shard_status_file, "/o/test.shard");
  EXPECT_EQ(env->xml_output_file, "/o/test.xml");
  EXPECT_EQ(env->premature_exit_file, "/o/premature");
  EXPECT_EQ(env->test_only, "TestA|TestB");
  EXPECT_EQ(env->github_workspace, "/w");
}

// The first entry fails on the character after the name, the second on its prefix, and the third
// has no '=' at all. The empty sharding pair gives no error because the pair is checked only when
// at least one of the two is non-empty.
TEST(ReadTestEnvironmentTest, NamesMustMatchWholeAndEmptyIsUnset) {
  std::string error;
  const auto env = ReadTestEnvironment(
      Env{"XML_OUTPUT_FILE_X=/no", "MY_XML_OUTPUT_FILE=/no", "XML_OUTPUT_FILE",
          "TESTBRIDGE_TEST_ONLY=", "TEST_TOTAL_SHARDS=", "TEST_SHARD_INDEX="},
      error);
  ASSERT_TRUE(env.has_value()) << error;
  EXPECT_EQ(env->xml_output_file, "");
  EXPECT_FALSE(env->test_only.has_value());
  EXPECT_FALSE(env->shard.has_value());
}

TEST(ReadTestEnvironmentTest, BadShardingIsAnErrorNamingBothValues) {
  struct Case {
    Env env;
    const char* error;
  };
  // An unset variable appears as "" in the message. "-1" counts as not a number because the index
  // is parsed as an unsigned type, for which from_chars takes no minus sign.
  const Case kCases[] = {
      {{"TEST_TOTAL_SHARDS=3"},
       R"(invalid sharding TEST_SHARD_INDEX="" TEST_TOTAL_SHARDS="3": both must be set)"},
      {{"TEST_SHARD_INDEX=0"},
       R"(invalid sharding TEST_SHARD_INDEX="0" TEST_TOTAL_SHARDS="": both must be set)"},
      {{"TEST_TOTAL_SHARDS=3", "TEST_SHARD_INDEX=3"},
       R"(invalid sharding TEST_SHARD_INDEX="3" TEST_TOTAL_SHARDS="3": the shard index must be below the total)"},
      {{"TEST_TOTAL_SHARDS=0", "TEST_SHARD_INDEX=0"},
       R"(invalid sharding TEST_SHARD_INDEX="0" TEST_TOTAL_SHARDS="0": the shard total must be at least 1)"},
      {{"TEST_TOTAL_SHARDS=x", "TEST_SHARD_INDEX=0"},
       R"(invalid sharding TEST_SHARD_INDEX="0" TEST_TOTAL_SHARDS="x": the shard total is not a number)"},
      {{"TEST_TOTAL_SHARDS=2", "TEST_SHARD_INDEX=-1"},
       R"(invalid sharding TEST_SHARD_INDEX="-1" TEST_TOTAL_SHARDS="2": the shard index is not a number)"},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(ReadTestEnvironment(c.env, error).has_value()) << c.error;
    // Comparing the full text fixes the order of the two variables, the quoting and the reason
    // passed on from ParseShard.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace harness::detail
